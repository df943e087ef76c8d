/*
 * Pins the exact draws for known seeds, so a change to the arithmetic shows at once, and checks
 * the range of clock seeds.
 */
#include "startup/RandomGenerator.h"

#include <gtest/gtest.h>

using namespace websaver;

TEST(RandomGeneratorTest, DrawsFollowTheLinearCongruentialSequence)
{
    // Expected values computed independently from state := state * 134775813 + 1
    // and draw := (state * n) >> 32.
    RandomGenerator random;
    random.Seed(12345);
    EXPECT_EQ(random.Below(100), 38u);
    EXPECT_EQ(random.Below(100), 28u);
    EXPECT_EQ(random.Below(100), 7u);
    EXPECT_EQ(random.Below(7), 3u);
    EXPECT_EQ(random.Below(1000000), 633675u);
    // With n = 2^32 - 1 the draw is the state less one, which ties it to the state checked next.
    EXPECT_EQ(random.Below(0xFFFFFFFFu), 1467157058u);
    EXPECT_EQ(random.CurrentState(), 1467157059u);

    random.Seed(0);
    // The first states are 1 and 134775814; times 10, both stay below 2^32.
    EXPECT_EQ(random.Below(10), 0u);
    EXPECT_EQ(random.Below(10), 0u);
    EXPECT_EQ(random.Below(10), 8u);
}

TEST(RandomGeneratorTest, ClockSeedIsMillisecondsOfTheDay)
{
    EXPECT_EQ(ClockSeed(0, 0, 0, 0), 0u);
    EXPECT_EQ(ClockSeed(1, 2, 3, 4), 3723004u);
    EXPECT_EQ(ClockSeed(23, 59, 59, 999), 86399999u);
}

TEST(RandomGeneratorTest, SeedFromClockStaysWithinOneDay)
{
    RandomGenerator random;
    random.SeedFromClock();
    EXPECT_LT(random.CurrentState(), 86400000u);
}
