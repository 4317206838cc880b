#pragma once
// The wait screen's clock. It counts whole seconds from the seconds field (0 to 59) of the time of
// day, so a wait that starts late in one minute ends early in the next.

class QTime;

inline constexpr int WaitSeconds = 10;     // how long the screen stays
inline constexpr int WaitBarMaximum = 12;  // the bar's scale; it stops at WaitSeconds

// Seconds from startSecond to nowSecond, both seconds of a minute (0 to 59). A now below the start
// lies in the next minute: 55 to 5 is 10 seconds.
int ElapsedSeconds(int startSecond, int nowSecond);

// The bar's value for an elapsed count: the count itself, never past WaitSeconds, even when a
// turn comes late and the count has overshot.
int WaitBarValue(int elapsed);

// Milliseconds from the given time of day to the start of its next second (1 to 1000).
int MsToNextSecond(const QTime& now);
