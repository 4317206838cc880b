/*
 * The about box fills its labels from ProductInfo and shows the program icon, then treats the
 * web-address label (Label5) as a link. An event filter on that label switches it to the hover
 * colour on enter and move, restores the normal colour on leave, and opens the address with the
 * desktop shell on a left-button release. Pointer moves over the rest of the dialog also restore
 * the normal colour. OK accepts the modal box.
 */
#include "devicelink/fAbout.h"

#include "ui_fAbout.h"

#include "devicelink/ProductArt.h"
#include "devicelink/ProductInfo.h"
#include "platform/ui/Environment.h"

#include <QMouseEvent>

namespace {

const QColor LinkColor(0, 0, 255);
const QColor LinkHoverColor(128, 0, 128);

}  // namespace

fAbout::fAbout(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::fAbout>())
{
    ui->setupUi(this);
    setModal(true);
    // The two separators are one control of two lines.
    ui->Line1_0->setObjectName(QStringLiteral("Line1"));
    ui->Line1_0->setProperty("Index", 0);
    ui->Line1_1->setObjectName(QStringLiteral("Line1"));
    ui->Line1_1->setProperty("Index", 1);
    // Without mouse tracking, move events arrive only while a button is held, so the hover colour
    // would not follow the pointer.
    setMouseTracking(true);
    ui->Label5->setMouseTracking(true);
    ui->Label5->installEventFilter(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &fAbout::cmdOK_Click);
    Form_Load();
}

fAbout::~fAbout() = default;

void fAbout::Form_Load()
{
    ui->picIcon->setPixmap(ProgramIcon(48));
    setWindowIcon(ProgramIcon(32));
    ui->LabelSoftware->setText(ProductInfo::SoftwareTitle);
    QFont title = ui->LabelSoftware->font();
    title.setBold(true);
    // The title is shown 15% larger than the label's design font, for example 8 pt becomes 9.2 pt.
    title.setPointSizeF(title.pointSizeF() * 1.15);
    ui->LabelSoftware->setFont(title);
    ui->LabelNotice->setText(ProductInfo::LegalNotice);
    ui->Label4->setText(ProductInfo::SupportEmail);
    ui->Label5->setText(ProductInfo::WebAddress);
    ui->Label6->setText(ProductInfo::Phone);
    ui->Label7->setText(ProductInfo::PartNumber);
    SetLinkColor(LinkColor);
    SetMousePointer(MousePointer::Default);
}

void fAbout::SetLinkColor(const QColor& color)
{
    QPalette palette = ui->Label5->palette();
    palette.setColor(QPalette::WindowText, color);
    ui->Label5->setPalette(palette);
}

void fAbout::Form_MouseMove() { SetLinkColor(LinkColor); }

void fAbout::Label5_MouseMove() { SetLinkColor(LinkHoverColor); }

void fAbout::Label5_Click()
{
    ShellOpen(ProductInfo::WebAddress);
    // The pointer has usually left the label by the time the browser opens, so the link goes back
    // to its normal colour.
    SetLinkColor(LinkColor);
}

void fAbout::cmdOK_Click() { accept(); }

void fAbout::mouseMoveEvent(QMouseEvent* event)
{
    // Label5's own moves are consumed in eventFilter, so this only sees moves elsewhere on the
    // box.
    Form_MouseMove();
    QDialog::mouseMoveEvent(event);
}

bool fAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Label5) {
        switch (event->type()) {
        case QEvent::MouseMove:
            Label5_MouseMove();
            return true;  // the box's own pointer handling is for the rest of the box
        case QEvent::Enter:
            Label5_MouseMove();
            break;
        case QEvent::Leave:
            Form_MouseMove();
            break;
        // Only a left-button release counts as a click; other buttons pass through unhandled.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                Label5_Click();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
