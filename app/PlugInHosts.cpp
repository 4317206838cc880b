/*
 * Adapts the single fMainAlone window to the PlugInWindow interface that the plug-in core calls,
 * and registers the hosts and the hook that the core uses. Each override looks the window up
 * through fMainAlone::instance() on every call, so the adapter keeps no window state of its own.
 * Positions and sizes convert between the core's twips and Qt's pixels, and the twips side always
 * means the outer (frame) geometry.
 */
#include "app/PlugInHosts.h"

#include "core/ComponentApps.h"
#include "core/LNSPlugInAPI.h"
#include "core/LnsGlobals.h"
#include "core/PlugInWindow.h"
#include "devicelink/fServiceButton.h"
#include "editor/fMainAlone.h"
#include "platform/ui/Environment.h"

#include <QtMath>

#include <algorithm>

namespace {

// The main window, created and loaded on first use, in the measures of the plug-in class.
class MainWindowForPlugIn final : public PlugInWindow {
public:
    bool IsVisible() const override { return window().isVisible(); }

    // Showing also raises and activates the window, which brings it to the front; hiding only
    // hides it.
    void SetVisible(bool visible) override
    {
        fMainAlone& w = window();
        if (visible) {
            w.show();
            w.raise();
            w.activateWindow();
        } else {
            w.hide();
        }
    }

    Border BorderStyle() const override
    {
        const fMainAlone& w = window();
        // Fixed is reported only when the minimum and maximum sizes are equal; any other window
        // counts as sizable.
        return w.minimumSize() == w.maximumSize() ? Border::FixedSingle : Border::Sizable;
    }

    State WindowState() const override
    {
        // Minimized is tested first, so a window that is both minimized and maximized reports
        // Minimized; full screen is reported as Maximized.
        const Qt::WindowStates state = window().windowState();
        if (state & Qt::WindowMinimized)
            return State::Minimized;
        if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return State::Maximized;
        return State::Normal;
    }

    void SetWindowState(State state) override
    {
        // The flags replace the whole state, so Normal also clears full screen and Minimized
        // clears a maximized state.
        Qt::WindowStates flags = Qt::WindowNoState;
        if (state == State::Minimized)
            flags = Qt::WindowMinimized;
        else if (state == State::Maximized)
            flags = Qt::WindowMaximized;
        window().setWindowState(flags);
    }

    // With 15 twips per pixel, a frame at x = 100 px reads as 1500 twips, title bar and border
    // included.
    double LeftTwips() const override { return window().frameGeometry().x() * double(TwipsPerPixelX()); }
    double TopTwips() const override { return window().frameGeometry().y() * double(TwipsPerPixelY()); }
    double WidthTwips() const override { return window().frameGeometry().width() * double(TwipsPerPixelX()); }
    double HeightTwips() const override { return window().frameGeometry().height() * double(TwipsPerPixelY()); }

    void SetLeftTwips(double twips) override
    {
        fMainAlone& w = window();
        w.move(qRound(twips / TwipsPerPixelX()), w.frameGeometry().y());
    }

    void SetTopTwips(double twips) override
    {
        fMainAlone& w = window();
        w.move(w.frameGeometry().x(), qRound(twips / TwipsPerPixelY()));
    }

    // The outer width: the frame's share is taken off the client area's.
    void SetWidthTwips(double twips) override
    {
        fMainAlone& w = window();
        // With 15 twips per pixel, 3000 twips is 200 px outer; if the frame is 16 px wider than
        // the client area, the client width becomes 184, and a value narrower than the frame gives
        // 0 rather than a negative size.
        const int frame = w.frameGeometry().width() - w.width();
        w.resize(std::max(qRound(twips / TwipsPerPixelX()) - frame, 0), w.height());
    }

    void SetHeightTwips(double twips) override
    {
        fMainAlone& w = window();
        const int frame = w.frameGeometry().height() - w.height();
        w.resize(w.width(), std::max(qRound(twips / TwipsPerPixelY()) - frame, 0));
    }

    void EndPlugIn() override { fMainAlone::EndPlugIn(); }

private:
    static fMainAlone& window() { return fMainAlone::instance(); }
};

}  // namespace

void RegisterPlugInHosts()
{
    // A function-local static: it is built once and outlives every use the core makes of the
    // returned reference.
    static MainWindowForPlugIn mainWindow;
    SetPlugInWindowHost([]() -> PlugInWindow& {
        fMainAlone::instance();  // created and loaded on first use
        return mainWindow;
    });
    SetObjectServerHost([] { return &fServiceButton::instance().LcaOs(); });
    SetRegisterHook(RegisterComponentApps);
}
