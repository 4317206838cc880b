#include "waitscreen/fWait.h"

#include "platform/ui/Environment.h"
#include "ui_fWait.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The window's size in twips, as the screen was laid out.
constexpr int WidthTwips = 3600;
constexpr int HeightTwips = 1815;

}  // namespace

fWait::fWait(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::fWait>())
{
    // The flags above give a title bar and nothing else: no system menu, no close, minimise or
    // maximise button.
    ui->setupUi(this);
    setFixedSize(TwipsToPixels(WidthTwips), TwipsToPixels(HeightTwips));
}

fWait::~fWait() = default;

QLabel* fWait::Label2() const
{
    return ui->Label2;
}

QProgressBar* fWait::ProgressBar1() const
{
    return ui->ProgressBar1;
}

void fWait::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame is known once the window is shown: centre the whole of it.
    CentreOnScreen();
}

void fWait::CentreOnScreen()
{
    QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(on->availableGeometry().center());
    move(frame.topLeft());
}
