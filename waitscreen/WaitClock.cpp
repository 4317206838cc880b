/*
 * Clock arithmetic for the wait screen, apart from the widgets: wrap across a minute, bar clamping
 * and the delay to the next second.
 */
#include "waitscreen/WaitClock.h"

#include <QTime>

#include <algorithm>

int ElapsedSeconds(int startSecond, int nowSecond)
{
    if (nowSecond < startSecond)
        nowSecond += 60;
    return nowSecond - startSecond;
}

int WaitBarValue(int elapsed)
{
    return std::clamp(elapsed, 0, WaitSeconds);
}

int MsToNextSecond(const QTime& now)
{
    return 1000 - now.msec();
}
