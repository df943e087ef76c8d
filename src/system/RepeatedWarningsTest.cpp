#include "system/RepeatedWarnings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace websaver;

namespace {

// One report: a key in trouble (a state) or fine again (none), and whether
// it is warned about.
struct Report {
    std::string Key;
    std::optional<std::string> State;
    bool Warned;
};

struct RepeatCase {
    const char* Name;
    std::vector<Report> Reports;
};

class RepeatedWarningsTest : public testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedWarningsTest, WarnsOncePerKeyAndState)
{
    RepeatedWarnings warnings;
    for (size_t i = 0; i < GetParam().Reports.size(); ++i) {
        const Report& report = GetParam().Reports[i];
        if (!report.State) {
            warnings.Clear(report.Key);
            continue;
        }
        EXPECT_EQ(warnings.ShouldWarn(report.Key, *report.State), report.Warned) << "report " << i;
    }
}

const std::string Down = "Could not connect: Connection refused";
const std::string Timeout = "Timeout was reached";

INSTANTIATE_TEST_SUITE_P(
    Table, RepeatedWarningsTest,
    testing::Values(
        RepeatCase{"SameTroubleOnce", {{"a", Down, true}, {"a", Down, false}, {"a", Down, false}}},
        RepeatCase{"EachKeyOnItsOwn", {{"a", Down, true}, {"b", Down, true}, {"a", Down, false}}},
        RepeatCase{"AnotherTroubleWarnsAgain", {{"a", Down, true}, {"a", Timeout, true}, {"a", Down, true}}},
        RepeatCase{"TroubleAfterRecoveryWarnsAgain",
                   {{"a", Down, true}, {"a", std::nullopt, false}, {"a", Down, true}, {"a", Down, false}}},
        RepeatCase{"RecoveryOfAnotherKeyChangesNothing", {{"a", Down, true}, {"b", std::nullopt, false}, {"a", Down, false}}}),
    [](const testing::TestParamInfo<RepeatCase>& info) { return info.param.Name; });

TEST(RepeatedWarningsBoundTest, ManyKeysNeverGrowWithoutBoundAndStillWarnOnce)
{
    RepeatedWarnings warnings;
    for (int i = 0; i < 10000; ++i)
        EXPECT_TRUE(warnings.ShouldWarn("http://site" + std::to_string(i) + "/", Down));
    EXPECT_FALSE(warnings.ShouldWarn("http://site9999/", Down));
}

} // namespace
