/*
 * Runs the wait screen on a single-shot timer that rearms itself: Run shows the window and takes a
 * first turn at once, and each turn short of WaitSeconds arms the timer for just after the next
 * second.
 */
#include "waitscreen/WaitScreen.h"

#include "waitscreen/WaitClock.h"

#include <QApplication>
#include <QProgressBar>
#include <QTime>

#include <utility>

int CurrentSecond()
{
    return QTime::currentTime().second();
}

WaitScreen::WaitScreen(SecondSource clock, QObject* parent)
    : QObject(parent)
    , clock(std::move(clock))
{
    // Single-shot, so each turn arms the next one and late turns never pile up.
    ticker.setSingleShot(true);
    ticker.setTimerType(Qt::PreciseTimer);
    connect(&ticker, &QTimer::timeout, this, &WaitScreen::turnOnTimer);
}

void WaitScreen::Start()
{
    start = clock();
    elapsed = 0;
    window.ProgressBar1()->setValue(0);
    window.ProgressBar1()->setMaximum(WaitBarMaximum);
    window.show();
}

bool WaitScreen::Turn()
{
    elapsed = ElapsedSeconds(start, clock());
    window.ProgressBar1()->setValue(WaitBarValue(elapsed));
    if (elapsed < WaitSeconds)
        return true;
    window.hide();
    emit Finished();
    return false;
}

void WaitScreen::Run()
{
    Start();
    turnOnTimer();
}

void WaitScreen::turnOnTimer()
{
    if (!Turn())
        return;
    // Wake a little after the next second begins, so the reading lands in the new second.
    ticker.start(MsToNextSecond(QTime::currentTime()) + 5);
}

int RunHushpane(int argc, char* argv[])
{
    QApplication app(argc, argv);
    WaitScreen screen;
    // Queued, so quit arrives through the event loop after the turn that raised Finished has
    // returned.
    QObject::connect(&screen, &WaitScreen::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    screen.Run();
    return app.exec();
}
