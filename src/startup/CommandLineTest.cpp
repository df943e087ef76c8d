/*
 * Checks the command line readers with one table per reader: a case struct holds the arguments and
 * the expected outcome, a parameterized test runs the reader on it, and the Name field becomes the
 * test's name. A separate test follows a host window into the startup state. The readers are
 * called directly with literal arguments, and the environment value and the active window are
 * passed in, so no display or real environment variable is needed.
 */
#include "startup/CommandLine.h"

#include <gtest/gtest.h>

using namespace websaver;

namespace {

// One command line and the state it must lead to. Name becomes part of the test name, so it has to
// be unique within its table and made of letters, digits and underscores.
struct CommandLineCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // Written as a plain number, so a changed value of a RunMode constant shows up here: 1 is
    // RunModeConfigure, 2 RunModeConfigureSwitch, 3 RunModeRun, 4 RunModePreview and 5
    // RunModePassword.
    int32_t RunMode;
    int32_t ParentWindowHandle;
    // True for the rows that end in run mode, the one branch of ParseCommandLine that calls the
    // callback.
    bool AsksForActiveWindow;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SetsModeAndHandle)
{
    const CommandLineCase& c = GetParam();
    StartupState state;
    bool asked = false;
    // The callback records that it was called and returns a recognizable id. This tells a mode
    // that never asks from one that asks and drops the answer.
    ParseCommandLine(c.Arguments, state, [&] {
        asked = true;
        return uint64_t{0x2a00007};
    });
    EXPECT_EQ(state.RunMode, c.RunMode);
    EXPECT_EQ(state.ParentWindowHandle, c.ParentWindowHandle);
    EXPECT_EQ(asked, c.AsksForActiveWindow);
    // ReturnWindow must carry the callback's id in run mode and stay 0 in the others.
    EXPECT_EQ(state.ReturnWindow, c.AsksForActiveWindow ? 0x2a00007u : 0u);
}

// The rows cover both switch characters, both letter cases and the fallbacks. "/P" with "12ab"
// stays in preview with handle 0, since only a missing second argument falls back to configuring.
// "xc" counts as C because the first character is dropped unread, and "/" alone has no second
// character and so runs.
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

namespace {

// The arguments together with the value of XSCREENSAVER_WINDOW, where a null pointer stands for an
// unset variable and "" for one that is set but empty.
struct HostWindowCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* XScreensaverWindow;
    bool Requested;
    uint32_t Window;
    const char* ErrorMentions; // null when the request is good
};

class HostWindowTest : public testing::TestWithParam<HostWindowCase> {};

TEST_P(HostWindowTest, ReadsTheWindowOrTellsWhatIsWrong)
{
    const HostWindowCase& c = GetParam();
    const HostWindowRequest request = ReadHostWindowRequest(c.Arguments, c.XScreensaverWindow);
    EXPECT_EQ(request.Requested, c.Requested);
    // A failed request is judged by a fragment of its message, so the wording around it may
    // change. Window is compared only for good requests; the 0 in the error rows is a filler.
    if (c.ErrorMentions) {
        EXPECT_NE(request.Error.find(c.ErrorMentions), std::string::npos) << request.Error;
    } else {
        EXPECT_EQ(request.Error, "");
        EXPECT_EQ(request.Window, c.Window);
    }
}

// The good ids show both number forms: 4194305 and 0x400001 are the same window. "4294967296" is
// one more than 32 bits hold, "-5" fails because an unsigned read takes no sign, and "0" parses
// but names no window. The error rows look for the id in its quotes, which shows that the message
// repeats the user's text unchanged. With "-window-id" the environment is not consulted, so 12
// wins over "0x99".
INSTANTIATE_TEST_SUITE_P(
    Table, HostWindowTest,
    testing::Values(
        HostWindowCase{"WindowIdDecimal", {"-window-id", "4194305"}, nullptr, true, 4194305, nullptr},
        HostWindowCase{"WindowIdHex", {"-window-id", "0x400001"}, nullptr, true, 0x400001, nullptr},
        HostWindowCase{"WindowIdUpperHex", {"--window-id", "0XC00008"}, nullptr, true, 0xC00008, nullptr},
        HostWindowCase{"WindowIdBeatsTheEnvironment", {"-window-id", "12"}, "0x99", true, 12, nullptr},
        HostWindowCase{"WindowIdMissing", {"-window-id"}, nullptr, true, 0, "needs a window id"},
        HostWindowCase{"WindowIdTrailingJunk", {"-window-id", "123abc"}, nullptr, true, 0, "\"123abc\""},
        HostWindowCase{"WindowIdHexTrailingJunk", {"-window-id", "0x12g"}, nullptr, true, 0, "\"0x12g\""},
        HostWindowCase{"WindowIdBarePrefix", {"-window-id", "0x"}, nullptr, true, 0, "\"0x\""},
        HostWindowCase{"WindowIdNegative", {"-window-id", "-5"}, nullptr, true, 0, "\"-5\""},
        HostWindowCase{"WindowIdZero", {"-window-id", "0"}, nullptr, true, 0, "\"0\""},
        HostWindowCase{"WindowIdBeyond32Bits", {"-window-id", "4294967296"}, nullptr, true, 0, "\"4294967296\""},
        HostWindowCase{"WindowIdLeadingBlank", {"-window-id", " 12"}, nullptr, true, 0, "\" 12\""},
        HostWindowCase{"WindowIdEmpty", {"-window-id", ""}, nullptr, true, 0, "\"\""},
        HostWindowCase{"RootWithEnvironment", {"--root"}, "0xC00008", true, 0xC00008, nullptr},
        HostWindowCase{"RootWithoutEnvironmentMeansTheRootWindow", {"-root"}, nullptr, true, 0, nullptr},
        HostWindowCase{"RootWithEmptyEnvironment", {"-root"}, "", true, 0, nullptr},
        HostWindowCase{"RootWithJunkEnvironment", {"-root"}, "window", true, 0, "XSCREENSAVER_WINDOW"},
        HostWindowCase{"OtherSwitchesKeepTheirMeaning", {"/s"}, "0xC00008", false, 0, nullptr},
        HostWindowCase{"PreviewIsNotAHostRequest", {"/p", "0x400001"}, nullptr, false, 0, nullptr},
        HostWindowCase{"UpperCaseIsAnOrdinarySwitch", {"-ROOT"}, nullptr, false, 0, nullptr},
        HostWindowCase{"OnlyTheFirstArgumentCounts", {"/s", "-root"}, nullptr, false, 0, nullptr},
        HostWindowCase{"NoArguments", {}, "0xC00008", false, 0, nullptr}),
    [](const testing::TestParamInfo<HostWindowCase>& info) { return info.param.Name; });

// A plain TEST may reuse this suite name, because the parameterized cases are registered with the
// prefix of their instantiation, as Table/HostWindowTest.
TEST(HostWindowTest, AHostedRunIsTheRunModeWithTheWindowAsParent)
{
    StartupState state;
    UseHostWindow(state, 0xC00008);
    EXPECT_EQ(state.RunMode, RunModeRun);
    EXPECT_EQ(state.ParentWindowHandle, 0xC00008);
    // UseHostWindow leaves ReturnWindow alone, so a hosted run has no window to go back to.
    EXPECT_EQ(state.ReturnWindow, 0u);
    EXPECT_TRUE(IsHostedRun(state));

    // The counterexamples: a preview has a parent window but not the run mode, and an ordinary run
    // has the mode but no parent. Neither may count as hosted.
    StartupState preview;
    ParseCommandLine({"/p", "1234"}, preview, nullptr);
    EXPECT_FALSE(IsHostedRun(preview));
    StartupState run;
    // "/s" does reach the active window lookup; the empty callback is tolerated there and gives 0.
    ParseCommandLine({"/s"}, run, nullptr);
    EXPECT_FALSE(IsHostedRun(run));
}

} // namespace

namespace {

// Remaining is what must be left over for the mode parser once the file has been taken off the
// front.
struct SaverFileCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* File; // null when none is named
    std::vector<std::string> Remaining;
    // Only whether there is a message is checked, not its wording.
    bool Error;
};

class SaverFileTest : public testing::TestWithParam<SaverFileCase> {};

TEST_P(SaverFileTest, TakesTheFileAndLeavesTheModeArguments)
{
    const SaverFileCase& c = GetParam();
    const SaverFileRequest request = ReadSaverFileRequest(c.Arguments);
    EXPECT_EQ(request.File.has_value(), c.File != nullptr);
    if (c.File) {
        EXPECT_EQ(*request.File, c.File);
    }
    EXPECT_EQ(request.Error.empty(), !c.Error) << request.Error;
    // The leftover arguments matter only when the request can be followed, so the error rows leave
    // Remaining empty and it is not compared.
    if (!c.Error) {
        EXPECT_EQ(request.Arguments, c.Remaining);
    }
}

// "--saver" counts only in first place: after "/s" it stays in the list as an ordinary argument
// and no file is named. A missing path and an empty one are both errors, and a file with nothing
// after it is good and leaves no arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, SaverFileTest,
    testing::Values(SaverFileCase{"NoneNamed", {"/s"}, nullptr, {"/s"}, false},
                    SaverFileCase{"NoArguments", {}, nullptr, {}, false},
                    SaverFileCase{"InFrontOfTheMode", {"--saver", "/home/u/a.scr", "/p", "12"}, "/home/u/a.scr",
                                  {"/p", "12"}, false},
                    SaverFileCase{"InFrontOfAHostRequest", {"--saver", "a.scr", "-root"}, "a.scr", {"-root"}, false},
                    SaverFileCase{"AloneRunsTheSettings", {"--saver", "a.scr"}, "a.scr", {}, false},
                    SaverFileCase{"WithoutAFile", {"--saver"}, nullptr, {}, true},
                    SaverFileCase{"WithAnEmptyFile", {"--saver", ""}, nullptr, {}, true},
                    SaverFileCase{"OnlyInFront", {"/s", "--saver", "a.scr"}, nullptr, {"/s", "--saver", "a.scr"},
                                  false}),
    [](const testing::TestParamInfo<SaverFileCase>& info) { return info.param.Name; });

} // namespace

namespace {

// Address is compared in all rows, so it must be "" and not null where none is expected.
struct SignInCase {
    const char* Name;
    std::vector<std::string> Arguments;
    bool Requested;
    const char* Address;
    bool Error;
};

class SignInRequestTest : public testing::TestWithParam<SignInCase> {};

// With two addresses the request still counts as made, but Address stays empty: the reader sets it
// only when there are exactly two arguments, the switch and one address.
TEST_P(SignInRequestTest, TakesAtMostOneAddress)
{
    const SignInCase& c = GetParam();
    const SignInRequest request = ReadSignInRequest(c.Arguments);
    EXPECT_EQ(request.Requested, c.Requested);
    EXPECT_EQ(request.Address, c.Address);
    EXPECT_EQ(request.Error.empty(), !c.Error) << request.Error;
}

// The address is passed through as typed, and leaving it out is no error. In the last row
// "--sign-in" comes second, so "/c" keeps the line.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInRequestTest,
    testing::Values(SignInCase{"NotAsked", {"/s"}, false, "", false},
                    SignInCase{"NoArguments", {}, false, "", false},
                    SignInCase{"WithoutAnAddress", {"--sign-in"}, true, "", false},
                    SignInCase{"WithAnAddress", {"--sign-in", "https://example.org/login"}, true,
                               "https://example.org/login", false},
                    SignInCase{"TwoAddresses", {"--sign-in", "a.org", "b.org"}, true, "", true},
                    SignInCase{"OnlyInFront", {"/c", "--sign-in"}, false, "", false}),
    [](const testing::TestParamInfo<SignInCase>& info) { return info.param.Name; });

} // namespace
