/*
 * Provides the windowing helpers as free functions over a little file-local state: whether this
 * module has pushed an override cursor, and the replaceable shell opener. All twips conversions
 * use the primary screen's logical DPI, falling back to 96 when no screen exists. The event
 * helpers wrap QCoreApplication's event processing, and WaitForEvents is bounded by a timer.
 */
#include "platform/ui/Environment.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <utility>

namespace {

// Records whether this module has pushed an override cursor, so that each restore matches one
// earlier push.
bool hourglassShown = false;
ShellOpener shellOpener;

double logicalDpi()
{
    if (auto* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchX();
    return 96.0;
}

}  // namespace

bool HasInteractiveDisplay()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    if (platform.isEmpty())
        return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    return true;
}

void DoEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForEvents(int maxMs)
{
    // A single-shot timer bounds the wait; WaitForMoreEvents sleeps until something arrives.
    QTimer wake;
    wake.setSingleShot(true);
    // A negative wait is treated as zero, so the timer fires at once and the sleep ends on the
    // next pass.
    wake.start(maxMs < 0 ? 0 : maxMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void SetMousePointer(MousePointer pointer)
{
    const bool wantHourglass = pointer == MousePointer::Hourglass;
    // Repeating the current pointer does nothing, so the override cursor stack grows by at most
    // one entry from here.
    if (wantHourglass == hourglassShown)
        return;
    hourglassShown = wantHourglass;
    if (wantHourglass)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

MousePointer CurrentMousePointer()
{
    return hourglassShown ? MousePointer::Hourglass : MousePointer::Default;
}

bool ShellOpen(const QString& target)
{
    if (shellOpener)
        return shellOpener(target);
    // Only text containing "://" is taken as a URL. Anything else, even "mailto:x", is opened as a
    // local file path.
    const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

ShellOpener SetShellOpener(ShellOpener opener)
{
    // The old opener is returned, so a test can restore it by passing it back.
    return std::exchange(shellOpener, std::move(opener));
}

int TwipsToPixels(int twips)
{
    // Adding 0.5 rounds to the nearest pixel for positive values. Example at 96 dpi: 100 twips
    // gives 6.67+0.5, which truncates to 7.
    return static_cast<int>(twips * logicalDpi() / 1440.0 + 0.5);
}

int PixelsToTwips(int pixels)
{
    return static_cast<int>(pixels * 1440.0 / logicalDpi() + 0.5);
}

float TwipsPerPixelX()
{
    return static_cast<float>(1440.0 / logicalDpi());
}

float TwipsPerPixelY()
{
    // Uses the vertical DPI, whereas the other conversions use the horizontal one.
    double dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    return static_cast<float>(1440.0 / dpi);
}

QFont ProgramFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void UseProgramFont()
{
    QApplication::setFont(ProgramFont());
}
