#pragma once
// The small services of the windowing layer that the program leans on: letting events run,
// waiting without spinning, the hourglass pointer, opening a file or web address with the
// desktop's program, and screen measures in twips.

#include <QFont>
#include <QString>

#include <functional>

// True when a person can see and click windows: not the offscreen or minimal platform, and a
// display to show them on.
bool HasInteractiveDisplay();

// Lets pending window, timer and port events run once, then returns.
void DoEvents();

// Waits until at least one event has been handled or at most maxMs milliseconds have passed,
// handling events meanwhile. Polling loops call this between turns so a wait never spins a core.
void WaitForEvents(int maxMs);

enum class MousePointer { Default, Hourglass };

// The application-wide pointer: Hourglass shows the wait cursor until set back to Default.
void SetMousePointer(MousePointer pointer);
MousePointer CurrentMousePointer();

// Opens a file or a web address with the desktop's program for it. Returns false when nothing
// could open it. Tests replace the opener so that nothing is launched.
bool ShellOpen(const QString& target);
using ShellOpener = std::function<bool(const QString&)>;
// Installs a replacement opener and returns the previous one (empty = the desktop's).
ShellOpener SetShellOpener(ShellOpener opener);

// Twips are 1/1440 inch; the program's layouts are measured in them. Converts at the screen's
// logical resolution (96 dpi when no screen is known).
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
// Twips per screen pixel, horizontally and vertically (15 at 96 dpi).
float TwipsPerPixelX();
float TwipsPerPixelY();

// The program's font for every window: a proportional sans-serif face (DejaVu Sans, else
// Liberation Sans, else the platform's sans-serif) at the platform's default size, so that the
// look does not depend on whichever font the machine happens to offer first.
QFont ProgramFont();
void UseProgramFont();
