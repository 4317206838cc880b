#pragma once
// The wait screen's run: note the second of the minute at the start, show the window, move the
// bar once a second and end after WaitSeconds seconds.
//
// The screen does not spin while it waits: a timer wakes it just after each second of the clock
// turns over, and between turns the event loop sleeps.

#include "waitscreen/fWait.h"

#include <QObject>
#include <QTimer>

#include <functional>

// The seconds field (0 to 59) of the current time of day.
int CurrentSecond();

class WaitScreen : public QObject {
    Q_OBJECT
public:
    using SecondSource = std::function<int()>;

    explicit WaitScreen(SecondSource clock = CurrentSecond, QObject* parent = nullptr);

    // Notes the start second, sets the bar to 0 of WaitBarMaximum and shows the window modeless.
    void Start();

    // One turn of the wait: reads the clock and moves the bar. When WaitSeconds have passed the
    // window is hidden, Finished is raised and the result is false; otherwise true.
    bool Turn();

    // Start(), then one turn at once and one after each turn of the clock's second, until done.
    void Run();

    int Elapsed() const { return elapsed; }
    fWait& Window() { return window; }

signals:
    void Finished();

private:
    void turnOnTimer();

    SecondSource clock;
    fWait window;
    QTimer ticker;
    int start = 0;
    int elapsed = 0;
};

// The program: a QApplication, the wait screen, and the end of the process when it is done.
int RunHushpane(int argc, char* argv[]);
