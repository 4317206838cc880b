#pragma once
// What the plug-in class needs of the main window: its visibility, its size and position in
// twips, its border style and window state, and the orderly end of the process (EndPlugIn).
// The program registers a host that creates and loads the main window on first use; the plug-in
// core never names the window itself.

#include <functional>

class PlugInWindow {
public:
    virtual ~PlugInWindow() = default;

    // The window's border styles as the plug-in class distinguishes them.
    enum class Border { None = 0, FixedSingle = 1, Sizable = 2, FixedDialog = 3, FixedToolWindow = 4, SizableToolWindow = 5 };
    enum class State { Normal = 0, Minimized = 1, Maximized = 2 };

    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual Border BorderStyle() const = 0;
    virtual State WindowState() const = 0;
    // May throw when the window cannot take the state now.
    virtual void SetWindowState(State state) = 0;

    // Outer size and position, in twips.
    virtual double LeftTwips() const = 0;
    virtual double TopTwips() const = 0;
    virtual double WidthTwips() const = 0;
    virtual double HeightTwips() const = 0;
    virtual void SetLeftTwips(double twips) = 0;
    virtual void SetTopTwips(double twips) = 0;
    virtual void SetWidthTwips(double twips) = 0;
    virtual void SetHeightTwips(double twips) = 0;

    // Closes what LNS had open, unloads the window and ends the process.
    virtual void EndPlugIn() = 0;
};

// The host returns the main window, creating and loading it when it does not exist yet.
void SetPlugInWindowHost(std::function<PlugInWindow&()> host);
// The main window through the host; nullptr when no host is registered.
PlugInWindow* ThePlugInWindow();

// Makes sure the main window exists, so that its command entry points are registered.
void EnsureCommandTarget();
