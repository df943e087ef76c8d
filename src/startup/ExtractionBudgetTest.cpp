/*
 * Pins the edges of the extraction budget: the exact byte at which a claim is refused, the reserve
 * for small and large file systems, and the texts accepted as a setting. Sizes are plain numbers
 * and the free space is passed in, so nothing is written to disk. Small limits such as 100 bytes
 * keep the sums easy to follow.
 */
#include "startup/ExtractionBudget.h"

#include <gtest/gtest.h>

#include <optional>

using namespace websaver;
using Verdict = ExtractionBudget::Verdict;
using platform::FileSystemSpace;

namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;
constexpr uint64_t GiB = uint64_t{1} << 30;

// AlreadySpent must fit within Limit, because the test claims it first to bring the budget to its
// starting point. In Space the available bytes come before the total.
struct ClaimCase {
    const char* Name;
    uint64_t Limit;
    uint64_t AlreadySpent;
    uint64_t Bytes;
    std::optional<FileSystemSpace> Space;
    Verdict Expected;
};

class ClaimTest : public testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimTest, AllowsOnlyWhatKeepsBothTheBudgetAndTheReserve)
{
    const ClaimCase& c = GetParam();
    ExtractionBudget budget(c.Limit);
    // Asserted, since the checks below mean nothing if the starting amount was refused. No space
    // is given, so the reserve cannot interfere.
    ASSERT_EQ(budget.Claim(c.AlreadySpent, std::nullopt), Verdict::Allowed);
    EXPECT_EQ(budget.Claim(c.Bytes, c.Space), c.Expected);
    // Spent grows by the claim only when it was allowed.
    EXPECT_EQ(budget.Spent(), c.AlreadySpent + (c.Expected == Verdict::Allowed ? c.Bytes : 0));
}

// The pairs sit on either side of a limit. With 300 MiB free of 1 GiB the reserve is 256 MiB, so
// 44 MiB fit and one byte more does not; with 6 GiB free of 100 GiB the reserve is 5 GiB, so
// exactly 1 GiB fits. The two wrapping rows guard the order of the comparisons: 1 + UINT64_MAX
// would come to 0 and seem to fit, and 10 MiB minus 20 MiB would look like vast free space.
INSTANTIATE_TEST_SUITE_P(
    Table, ClaimTest,
    testing::Values(
        ClaimCase{"WellWithinBoth", 4 * GiB, 0, 10 * MiB, FileSystemSpace{100 * GiB, 200 * GiB}, Verdict::Allowed},
        ClaimCase{"UpToTheBudgetExactly", 100, 60, 40, std::nullopt, Verdict::Allowed},
        ClaimCase{"OneByteOverTheBudget", 100, 60, 41, std::nullopt, Verdict::OverBudget},
        ClaimCase{"SpentBudgetRefusesOneByte", 100, 100, 1, std::nullopt, Verdict::OverBudget},
        ClaimCase{"NothingIsAlwaysAllowed", 100, 100, 0, FileSystemSpace{0, GiB}, Verdict::Allowed},
        ClaimCase{"AbsurdSizeDoesNotWrap", 4 * GiB, 1, UINT64_MAX, std::nullopt, Verdict::OverBudget},
        ClaimCase{"BudgetIsAskedBeforeSpace", 100, 0, 200, FileSystemSpace{0, GiB}, Verdict::OverBudget},
        ClaimCase{"SmallDiskKeepsTheMinimumReserve", 4 * GiB, 0, 44 * MiB, FileSystemSpace{300 * MiB, GiB},
                  Verdict::Allowed},
        ClaimCase{"SmallDiskOneByteIntoTheReserve", 4 * GiB, 0, 44 * MiB + 1, FileSystemSpace{300 * MiB, GiB},
                  Verdict::BelowReserve},
        ClaimCase{"LargeDiskKeepsFivePercent", 4 * GiB, 0, GiB, FileSystemSpace{6 * GiB, 100 * GiB},
                  Verdict::Allowed},
        ClaimCase{"LargeDiskOneByteIntoFivePercent", 4 * GiB, 0, GiB + 1, FileSystemSpace{6 * GiB, 100 * GiB},
                  Verdict::BelowReserve},
        ClaimCase{"AlreadyInsideTheReserve", 4 * GiB, 0, 1, FileSystemSpace{200 * MiB, GiB}, Verdict::BelowReserve},
        ClaimCase{"MoreThanIsFreeDoesNotWrap", 4 * GiB, 0, 20 * MiB, FileSystemSpace{10 * MiB, 10240 * GiB},
                  Verdict::BelowReserve},
        ClaimCase{"UnknownSpaceLeavesItToTheBudget", 4 * GiB, 0, 3 * GiB, std::nullopt, Verdict::Allowed}),
    [](const testing::TestParamInfo<ClaimCase>& info) { return info.param.Name; });

// After 80 of 100 bytes, the refused 30 and 21 must leave the remaining 20 untouched, so that a
// claim of exactly 20 still succeeds.
TEST(ExtractionBudgetTest, ARefusedClaimCostsNothing)
{
    ExtractionBudget budget(100);
    EXPECT_EQ(budget.Claim(80, std::nullopt), Verdict::Allowed);
    EXPECT_EQ(budget.Claim(30, std::nullopt), Verdict::OverBudget);
    EXPECT_EQ(budget.Claim(21, FileSystemSpace{10 * GiB, 10 * GiB}), Verdict::OverBudget);
    EXPECT_EQ(budget.Claim(20, FileSystemSpace{10 * GiB, 10 * GiB}), Verdict::Allowed);
    EXPECT_EQ(budget.Spent(), 100u);
}

struct ReserveCase {
    const char* Name;
    uint64_t Total;
    uint64_t Reserve;
};

class ReserveTest : public testing::TestWithParam<ReserveCase> {};

TEST_P(ReserveTest, IsTheLargerOf256MiBAndFivePercent)
{
    EXPECT_EQ(FreeSpaceReserve(GetParam().Total), GetParam().Reserve);
}

// At 5 GiB the share is 53687091 * 5 = 268435455 after the rounding division, one byte under 256
// MiB, so the minimum applies. The last row would overflow if the total were multiplied before
// being divided.
INSTANTIATE_TEST_SUITE_P(Table, ReserveTest,
                         testing::Values(ReserveCase{"NoSizeKnown", 0, 256 * MiB},
                                         ReserveCase{"SmallerThanTheReserve", 100 * MiB, 256 * MiB},
                                         ReserveCase{"OneGiB", GiB, 256 * MiB},
                                         ReserveCase{"WhereBothMeet", 5 * GiB, 256 * MiB},
                                         ReserveCase{"HundredGiB", 100 * GiB, 5 * GiB},
                                         ReserveCase{"LargestSizeDoesNotWrap", UINT64_MAX, UINT64_MAX / 100 * 5}),
                         [](const testing::TestParamInfo<ReserveCase>& info) { return info.param.Name; });

// Limit is in bytes, while Text counts MiB.
struct SettingCase {
    const char* Name;
    const char* Text; // nullptr: the variable is unset
    uint64_t Limit;
};

class BudgetSettingTest : public testing::TestWithParam<SettingCase> {};

TEST_P(BudgetSettingTest, TakesWholeMebibytesOrTheDefault)
{
    EXPECT_EQ(BudgetLimitFromSetting(GetParam().Text), GetParam().Limit);
}

// A refused text gives the default of 4 GiB and is not clamped: 1048577 is one past the largest
// setting and falls back to 4 GiB, not to 1024 GiB. Units, signs and blanks are refused because
// the whole text has to be digits.
INSTANTIATE_TEST_SUITE_P(Table, BudgetSettingTest,
                         testing::Values(SettingCase{"Unset", nullptr, 4 * GiB},
                                         SettingCase{"EightMiB", "8", 8 * MiB},
                                         SettingCase{"Largest", "1048576", 1024 * GiB},
                                         SettingCase{"PastTheLargest", "1048577", 4 * GiB},
                                         SettingCase{"Zero", "0", 4 * GiB},
                                         SettingCase{"Negative", "-1", 4 * GiB},
                                         SettingCase{"WithAUnit", "8M", 4 * GiB},
                                         SettingCase{"LeadingSpace", " 8", 4 * GiB},
                                         SettingCase{"Empty", "", 4 * GiB},
                                         SettingCase{"Overflowing", "99999999999999999999999", 4 * GiB}),
                         [](const testing::TestParamInfo<SettingCase>& info) { return info.param.Name; });

} // namespace
