/*
 * Shows one legend window with the grid's three sync pictures and two swatches for the member-name
 * cell colours. instance() builds the window on first use and runs Form_Load only then. instance_
 * is a QPointer, so it turns null whenever the window is destroyed, and the next call builds a new
 * one.
 */
#include "devicelink/fLegend.h"

#include "ui_fLegend.h"

#include "core/Globals.h"
#include "devicelink/SyncPictures.h"

#include <QApplication>

namespace {

const QColor NotCommissionedFill(255, 255, 200);
const QColor CommissionedFill(0, 255, 0);
const QColor GreyBorder(160, 160, 160);

void PaintShape(QFrame* shape, const QColor& fill, const QColor& border)
{
    // One style sheet sets both the fill and the 1-pixel border; QColor::name() gives the colour
    // in a form a style sheet accepts.
    shape->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: 1px solid %2; }")
                             .arg(fill.name(), border.name()));
}

}  // namespace

QPointer<fLegend> fLegend::instance_;

fLegend& fLegend::instance()
{
    if (!instance_) {
        instance_ = new fLegend;
        instance_->Form_Load();
    }
    return *instance_;
}

bool fLegend::isLoaded() { return !instance_.isNull(); }

void fLegend::unload()
{
    // Deleting a null pointer does nothing, so unload() is harmless when no window exists.
    delete instance_.data();
}

fLegend::fLegend() : ui(std::make_unique<Ui::fLegend>())
{
    ui->setupUi(this);
    // Closing destroys the window, so isLoaded() reports false afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->bExit, &QPushButton::clicked, this, &fLegend::bExit_Click);
}

fLegend::~fLegend() = default;

void fLegend::Form_Load()
{
    // The pictures are the grid's own.
    ui->Picture1->setPixmap(SyncPicture(PictureInSync));
    ui->Picture2->setPixmap(SyncPicture(PictureOutOfSync));
    ui->Picture3->setPixmap(SyncPicture(PictureFactory));
    PaintShape(ui->Shape1, NotCommissionedFill, Qt::black);
    PaintShape(ui->Shape2, CommissionedFill, Qt::black);
    if (!IsPlugInMode()) {
        // Without LNS there are no commissioned devices: the member part shows greyed.
        const QColor face = QApplication::palette().color(QPalette::Button);
        PaintShape(ui->Shape1, face, GreyBorder);
        PaintShape(ui->Shape2, face, GreyBorder);
        ui->Label1->setEnabled(false);
        ui->Label2->setEnabled(false);
        ui->Frame1->setEnabled(false);
    }
}

void fLegend::bExit_Click() { close(); }
