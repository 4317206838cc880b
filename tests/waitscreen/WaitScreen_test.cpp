/*
 * Tests the wait screen's clock arithmetic, its timed run and its window. The clock helpers are
 * checked against tables of cases. WaitScreen is driven by a scripted clock that gives one reading
 * per Turn, so each run is deterministic. fWait is checked for its caption, flags, child widgets
 * and layout, and a grab of it is saved.
 */
#include "waitscreen/WaitClock.h"
#include "waitscreen/WaitScreen.h"
#include "waitscreen/fWait.h"

#include "platform/ui/Environment.h"
#include "tests/support/TestPaths.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTime>

#include <gtest/gtest.h>

#include <vector>

TEST(WaitClock, ElapsedSecondsWrapsIntoTheNextMinute)
{
    struct Case {
        int start, now, elapsed;
    };
    // Readings are seconds of the minute, so a now below start means the minute rolled over: start
    // 55, now 4 gives 60 - 55 + 4 = 9, and start 30, now 29 gives 59.
    const Case cases[] = {
        {0, 0, 0},   {0, 9, 9},    {0, 10, 10},  {55, 55, 0}, {55, 59, 4},
        {55, 0, 5},  {55, 4, 9},   {55, 5, 10},  {59, 0, 1},  {59, 9, 10},
        {30, 29, 59}, {50, 59, 9}, {50, 0, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElapsedSeconds(c.start, c.now), c.elapsed) << "start " << c.start << " now " << c.now;
}

TEST(WaitClock, BarStopsAtTenOfItsTwelveSteps)
{
    struct Case {
        int elapsed, bar;
    };
    // The bar follows the elapsed seconds up to ten and then stays there, two steps short of its
    // maximum of twelve.
    const Case cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 10}, {11, 10}, {12, 10}, {59, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(WaitBarValue(c.elapsed), c.bar) << "elapsed " << c.elapsed;
    // The wait has to end before the bar could be full.
    EXPECT_LT(WaitSeconds, WaitBarMaximum);
}

TEST(WaitClock, NextSecondIsAtMostOneSecondAway)
{
    // At an exact second the next one is a full second away, never zero.
    EXPECT_EQ(MsToNextSecond(QTime(10, 0, 0, 0)), 1000);
    EXPECT_EQ(MsToNextSecond(QTime(10, 0, 0, 1)), 999);
    EXPECT_EQ(MsToNextSecond(QTime(10, 0, 59, 999)), 1);
}

// A clock that reads out a prepared list of seconds, one per reading.
struct ScriptedClock {
    std::vector<int> seconds;
    std::size_t next = 0;
    // at() throws past the end, so a screen that reads more often than scripted fails the test
    // instead of reading beyond the list.
    int operator()() { return seconds.at(next++); }
};

TEST(WaitScreen, RunsFromSecondFiftyFiveToSecondFiveOfTheNextMinute)
{
    // The first reading is the start; each following reading is one turn.
    auto clock = std::make_shared<ScriptedClock>(ScriptedClock{{55, 55, 56, 57, 58, 59, 0, 1, 2, 3, 4, 5}});
    // The clock is shared, so the lambda the screen keeps moves through the same script as this
    // test's copy.
    WaitScreen screen([clock] { return (*clock)(); });
    QSignalSpy finished(&screen, &WaitScreen::Finished);

    screen.Start();
    QProgressBar* bar = screen.Window().ProgressBar1();
    EXPECT_TRUE(screen.Window().isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 12);

    const int expectedBar[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int expected : expectedBar) {
        ASSERT_TRUE(screen.Turn());
        EXPECT_EQ(bar->value(), expected);
        EXPECT_TRUE(screen.Window().isVisible());
    }
    EXPECT_EQ(finished.count(), 0);

    // Reading 5 after a start at 55 is ten elapsed seconds, which ends the wait: the screen hides
    // and Finished fires once.
    EXPECT_FALSE(screen.Turn());  // second 5 of the next minute: ten seconds have passed
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(screen.Elapsed(), 10);
    EXPECT_FALSE(screen.Window().isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(WaitScreen, ALateTurnEndsTheWaitWithTheBarAtTen)
{
    // The process was held up: the turn after second 20 reads second 33.
    auto clock = std::make_shared<ScriptedClock>(ScriptedClock{{20, 20, 33}});
    WaitScreen screen([clock] { return (*clock)(); });
    QSignalSpy finished(&screen, &WaitScreen::Finished);
    screen.Start();
    ASSERT_TRUE(screen.Turn());
    // Start 20 and reading 33 give 13 seconds; the wait ends, and the bar still stops at ten.
    EXPECT_FALSE(screen.Turn());
    EXPECT_EQ(screen.Elapsed(), 13);
    EXPECT_EQ(screen.Window().ProgressBar1()->value(), 10);
    EXPECT_EQ(finished.count(), 1);
}

TEST(fWait, CaptionFlagsLabelAndBar)
{
    fWait window;
    EXPECT_EQ(window.windowTitle(), "Registering: Kestrafin");

    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));  // only the hints below are shown
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto* label = window.findChild<QLabel*>("Label2");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Please Wait !");

    auto* bar = window.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 12);
    EXPECT_EQ(bar->value(), 0);

    window.show();
    EXPECT_EQ(window.size(), QSize(TwipsToPixels(3600), TwipsToPixels(1815)));
    // The bar runs along the bottom edge, the full width of the window.
    EXPECT_EQ(bar->geometry().bottom(), window.rect().bottom());
    EXPECT_EQ(bar->width(), window.width());
    EXPECT_LT(label->geometry().bottom(), bar->geometry().top());
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack allows for rounding when the window is centred.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - screen.center().y()), 1);

    bar->setValue(7);
    // The grab with the bar at 7 is kept for a person to look at; only the save itself is checked.
    EXPECT_TRUE(window.grab().save(ArtefactDir("waitscreen") + "/fWait.png"));
}
