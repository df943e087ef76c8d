/*
 * Feeds argument lists to ParseCommandLine and checks the mode and handles it leaves in a
 * StartupState. The active window is supplied by a callback, so the test can also tell whether it
 * was asked for; in the table that happens in the mode 3 rows alone.
 */
#include "startup/CommandLine.h"

#include <gtest/gtest.h>

using namespace websaver;

namespace {

struct CommandLineCase {
    const char* Name;
    std::vector<std::string> Arguments;
    int32_t RunMode;
    int32_t ParentWindowHandle;
    bool AsksForActiveWindow;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SetsModeAndHandle)
{
    const CommandLineCase& c = GetParam();
    StartupState state;
    bool asked = false;
    // The callback returns a fixed value, which must turn up in ReturnWindow. When it is not
    // called, ReturnWindow has to stay 0.
    ParseCommandLine(c.Arguments, state, [&] {
        asked = true;
        return uint64_t{0x2a00007};
    });
    EXPECT_EQ(state.RunMode, c.RunMode);
    EXPECT_EQ(state.ParentWindowHandle, c.ParentWindowHandle);
    EXPECT_EQ(asked, c.AsksForActiveWindow);
    EXPECT_EQ(state.ReturnWindow, c.AsksForActiveWindow ? 0x2a00007u : 0u);
}

// The second character of the first argument decides, in either case: "xc" gives mode 2 like "/c",
// and "/" has no second character and gives 3. For "p" and "a" the handle has to be an argument of
// its own: "/p" with "1234" gives mode 4 and handle 1234, but "/p:1234" gives mode 1 and handle 0.
// An unreadable handle keeps the mode, and "12ab" counts as 0, not as 12.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    testing::Values(CommandLineCase{"NoArguments", {}, 1, 0, false},
                    CommandLineCase{"SlashC", {"/c"}, 2, 0, false},
                    CommandLineCase{"UpperC", {"/C"}, 2, 0, false},
                    CommandLineCase{"DashC", {"-c"}, 2, 0, false},
                    CommandLineCase{"CWithColonHandle", {"/c:1234"}, 2, 0, false},
                    CommandLineCase{"CIgnoresSecond", {"/c", "99"}, 2, 0, false},
                    CommandLineCase{"SlashS", {"/s"}, 3, 0, true},
                    CommandLineCase{"DashUpperS", {"-S"}, 3, 0, true},
                    CommandLineCase{"UnknownX", {"/x"}, 3, 0, true},
                    CommandLineCase{"Question", {"/?"}, 3, 0, true},
                    CommandLineCase{"SwitchCharIsDroppedWhateverItIs", {"xc"}, 2, 0, false},
                    CommandLineCase{"SingleCharacterRuns", {"/"}, 3, 0, true},
                    CommandLineCase{"PreviewWithHandle", {"/p", "1234"}, 4, 1234, false},
                    CommandLineCase{"PreviewAlone", {"/p"}, 1, 0, false},
                    CommandLineCase{"PreviewHandleInSameArgument", {"/p:1234"}, 1, 0, false},
                    CommandLineCase{"PreviewUnreadableHandle", {"/P", "12ab"}, 4, 0, false},
                    CommandLineCase{"PasswordWithHandle", {"/a", "77"}, 5, 77, false},
                    CommandLineCase{"PasswordUnreadableHandle", {"/a", "abc"}, 5, 0, false},
                    CommandLineCase{"PasswordAlone", {"/A"}, 1, 0, false},
                    CommandLineCase{"ThirdArgumentIgnored", {"/p", "5", "/s"}, 4, 5, false}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.Name; });

} // namespace
