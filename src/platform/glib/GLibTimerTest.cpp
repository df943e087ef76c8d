/*
 * Checks the timers against the real GLib main loop and clock. The test's own thread runs the
 * loop, so the handlers run on that thread and plain counters need no lock. To show that a timer
 * stays silent, a second timer is counted beside it, which proves that the loop was dispatching
 * meanwhile.
 */
#include "platform/glib/GLibTimer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

namespace websaver::platform {
namespace {

// Runs the GLib main loop until `done` holds, or for at most five seconds.
template <typename Done>
void RunUntil(Done done)
{
    // The deadline is looked at between iterations, and each iteration sleeps until a source is
    // ready, so some timer must be running for it to be noticed.
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
}

// Lets the loop run while another timer of the same interval ticks `count`
// times.
void RunForTicks(GLibTimerFactory& factory, int count)
{
    int clock = 0;
    auto counter = factory.CreateTimer(5, true, [&] { ++clock; });
    RunUntil([&] { return clock >= count; });
}

TEST(GLibTimerTest, TicksAgainAndAgainWhileEnabled)
{
    GLibTimerFactory factory;
    int ticks = 0;
    auto timer = factory.CreateTimer(5, true, [&] { ++ticks; });
    EXPECT_TRUE(timer->Enabled());
    RunUntil([&] { return ticks >= 3; });
    EXPECT_GE(ticks, 3);
}

TEST(GLibTimerTest, CreatedDisabledNeverTicks)
{
    GLibTimerFactory factory;
    int ticks = 0;
    auto idle = factory.CreateTimer(5, false, [&] { ++ticks; });
    RunForTicks(factory, 5);
    EXPECT_FALSE(idle->Enabled());
    EXPECT_EQ(ticks, 0);
}

TEST(GLibTimerTest, TickMayDisableOrRearmItsOwnTimer)
{
    GLibTimerFactory factory;
    int once = 0, rearmed = 0, clock = 0;
    // Declared ahead of the handlers, which reach their own timer by reference; both are assigned
    // before the loop first runs a tick.
    std::unique_ptr<Timer> stopping, rearming;
    stopping = factory.CreateTimer(5, true, [&] {
        ++once;
        stopping->SetEnabled(false);
    });
    rearming = factory.CreateTimer(5, true, [&] {
        ++rearmed;
        rearming->SetEnabled(false);
        rearming->SetEnabled(true);
    });
    auto counter = factory.CreateTimer(5, true, [&] { ++clock; });
    // Ten ticks of the independent counter give the stopped timer time to tick again if its source
    // had survived.
    RunUntil([&] { return clock >= 10 && rearmed >= 3; });
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(stopping->Enabled());
    EXPECT_GE(rearmed, 3);
    EXPECT_TRUE(rearming->Enabled());
}

TEST(GLibTimerTest, APostponedTickComesAfterThePeriodsAndThenThePeriodHolds)
{
    GLibTimerFactory factory;
    int ticks = 0;
    std::vector<gint64> at;
    std::unique_ptr<Timer> timer = factory.CreateTimer(20, true, [&] {
        at.push_back(g_get_monotonic_time());
        if (++ticks == 1)
            timer->Postpone(10);
    });
    RunUntil([&] { return ticks >= 3; });
    ASSERT_EQ(ticks, 3);
    // Ten periods of 20 ms between the first two ticks; one between the next.
    EXPECT_GE(at[1] - at[0], 200 * 1000);
    EXPECT_LT(at[2] - at[1], 200 * 1000);
}

TEST(GLibTimerTest, EnablingAPostponedTimerRestoresThePeriod)
{
    GLibTimerFactory factory;
    int ticks = 0;
    auto timer = factory.CreateTimer(5, true, [&] { ++ticks; });
    // 100000 periods of 5 ms are 500 seconds, far past the five-second bound, so the two ticks can
    // come only from the restored period.
    timer->Postpone(100000);
    timer->SetEnabled(true);
    RunUntil([&] { return ticks >= 2; });
    EXPECT_GE(ticks, 2);
}

TEST(GLibTimerTest, StartedAtOnceTicksWhenTheLoopRunsAndThenKeepsThePeriod)
{
    GLibTimerFactory factory;
    int ticks = 0;
    auto timer = factory.CreateTimer(60 * 1000, false, [&] { ++ticks; });
    timer->StartAtOnce();
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(ticks, 0) << "the tick waits for the loop";
    RunForTicks(factory, 10);
    EXPECT_EQ(ticks, 1) << "one tick at once, the next a minute later";
    EXPECT_TRUE(timer->Enabled());
}

TEST(GLibTimerTest, TheLoopsClockCountsTheMillisecondsItsTimersWait)
{
    GLibTimerFactory factory;
    const int64_t start = MainLoopMilliseconds();
    bool ticked = false;
    auto timer = factory.CreateTimer(50, true, [&] { ticked = true; });
    RunUntil([&] { return ticked; });
    ASSERT_TRUE(ticked);
    // Both readings are rounded down to whole milliseconds, which cannot shorten a wait of 50 ms:
    // from 10.9 to 60.9 reads as 10 to 60.
    const int64_t waited = MainLoopMilliseconds() - start;
    EXPECT_GE(waited, 50);
    EXPECT_LT(waited, 5000);
}

TEST(GLibTimerTest, DestroyedTimerNeverTicksAgain)
{
    GLibTimerFactory factory;
    int ticks = 0;
    auto timer = factory.CreateTimer(5, true, [&] { ++ticks; });
    RunUntil([&] { return ticks >= 1; });
    // Destroying the timer removes its source, which would otherwise call back with a dangling
    // pointer.
    timer.reset();
    const int seen = ticks;
    RunForTicks(factory, 5);
    EXPECT_EQ(ticks, seen);
}

} // namespace
} // namespace websaver::platform
