/*
 * Checks the bus decisions as tables of cases, without touching the real environment, file system
 * or display. The first table covers which socket paths are read out of an address, the second
 * which variables ChooseBuses sets for given findings, and the third when the display is asked for
 * the accessibility address. The second replaces the file check with a fixed set of sockets, so
 * its results do not depend on the machine.
 */
#include "platform/x11/BusAddresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using websaver::platform::AccessibilityReaders;
using websaver::platform::BusChoice;
using websaver::platform::BusFindings;
using websaver::platform::BusSocketPaths;
using websaver::platform::ChooseBuses;
using websaver::platform::DisplayAccessibilityBusRead;

namespace {

struct SocketPathsCase {
    // Becomes part of the test's name, so it must be unique in its table and made of characters
    // GoogleTest accepts there, such as letters and digits.
    const char* Name;
    std::string Address;
    std::vector<std::string> Expected;
};

class BusSocketPathsTest : public testing::TestWithParam<SocketPathsCase> {};

TEST_P(BusSocketPathsTest, AreThePathEntries)
{
    EXPECT_EQ(BusSocketPaths(GetParam().Address), GetParam().Expected);
}

// Only "path=" keys of "unix:" entries count. In GuidFirst the scan starts after "unix:", passes
// over "guid=39b9a7ce" and takes "/tmp/bus" from the next key. An abstract socket has no file, and
// a path under another transport is ignored, so both give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Table, BusSocketPathsTest,
    testing::Values(SocketPathsCase{"SessionSocket", "unix:path=/run/user/1000/bus", {"/run/user/1000/bus"}},
                    SocketPathsCase{"WithGuid", "unix:path=/tmp/r/at-spi/bus_0,guid=39b9a7ce", {"/tmp/r/at-spi/bus_0"}},
                    SocketPathsCase{"GuidFirst", "unix:guid=39b9a7ce,path=/tmp/bus", {"/tmp/bus"}},
                    SocketPathsCase{"SeveralEntries", "unix:path=/a/bus;unix:path=/b/bus,guid=1", {"/a/bus", "/b/bus"}},
                    SocketPathsCase{"AbstractSocket", "unix:abstract=/tmp/dbus-Xq1,guid=1", {}},
                    SocketPathsCase{"Tcp", "tcp:host=localhost,port=4000", {}},
                    SocketPathsCase{"PathOfAnotherTransport", "nonce-tcp:path=/a/bus", {}},
                    SocketPathsCase{"NoTransport", "disabled:", {}},
                    SocketPathsCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<SocketPathsCase>& info) { return info.param.Name; });

using Variables = std::vector<std::pair<std::string, std::string>>;

// The expected variables are compared as vectors, so their order matters as well as their values.
const Variables NoSession{{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
// The second variable is set to an empty value, which is not the same as leaving it out of the
// list.
const Variables NoAccessibility{{"NO_AT_BRIDGE", "1"}, {"WEBKIT_A11Y_BUS_ADDRESS", ""}};
// A dead address that was found needs one more variable than a missing one: the engine would
// otherwise still read it from the display.
const Variables RefusedAccessibility{
    {"NO_AT_BRIDGE", "1"}, {"WEBKIT_A11Y_BUS_ADDRESS", ""}, {"AT_SPI_BUS_ADDRESS", "disabled:"}};

// Takes the first list by value, so the shared constants stay unchanged. The session's variables
// go first, as ChooseBuses adds them first.
Variables Both(Variables first, const Variables& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct ChoiceCase {
    const char* Name;
    // Filled in order: session address, runtime bus, accessibility address, and whether that came
    // from the display. Cases that leave out the last get false.
    BusFindings Findings;
    Variables Expected;
    // True only for an address that was given and whose socket is gone. A session that was never
    // set up yields the same variables but leaves this false.
    bool SessionRefused;
    bool AccessibilityRefused;
};

class ChooseBusesTest : public testing::TestWithParam<ChoiceCase> {};

// Only these sockets are there.
const std::set<std::string> Sockets{"/run/user/1000/bus", "/run/user/1000/at-spi/bus_0"};

TEST_P(ChooseBusesTest, KeepsWhatIsThereAndStartsNothing)
{
    const ChoiceCase& c = GetParam();
    // The set stands in for the file system: a path is there exactly when the set holds it.
    const BusChoice choice = ChooseBuses(c.Findings, [](const std::string& path) { return Sockets.contains(path); });
    EXPECT_EQ(choice.Variables, c.Expected);
    EXPECT_EQ(choice.RefusedSession.has_value(), c.SessionRefused);
    EXPECT_EQ(choice.RefusedAccessibility.has_value(), c.AccessibilityRefused);
}

// The live addresses name paths in Sockets once a trailing ",guid=1" is cut off; the stale ones
// name paths that are not in it.
const std::string LiveSession = "unix:path=/run/user/1000/bus";
const std::string StaleSession = "unix:path=/nonexistent-folder/bus";
const std::string LiveAccessibility = "unix:path=/run/user/1000/at-spi/bus_0,guid=1";
const std::string StaleAccessibility = "unix:path=/tmp/removed/at-spi/bus_0,guid=1";

// An unset session address falls back on the runtime folder's socket, but an empty one counts as
// no session even when that socket is there. An abstract address names no file that could be gone,
// so it is kept. In StaleSessionLiveAccessibility the session alone is disabled, because a live
// accessibility address was given and needs no session bus to be found.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseBusesTest,
    testing::Values(
        ChoiceCase{"DesktopSession", {LiveSession, false, LiveAccessibility}, {}, false, false},
        ChoiceCase{"SessionWithoutAccessibilityLauncher", {LiveSession, false, std::nullopt}, {}, false, false},
        ChoiceCase{"SessionFromTheRuntimeFolder", {std::nullopt, true, std::nullopt}, {}, false, false},
        ChoiceCase{"AbstractSessionSocket", {"unix:abstract=/tmp/dbus-1", false, std::nullopt}, {}, false, false},
        ChoiceCase{"StaleSession", {StaleSession, false, std::nullopt}, Both(NoSession, NoAccessibility), true, false},
        ChoiceCase{"StaleSessionLiveAccessibility", {StaleSession, false, LiveAccessibility}, NoSession, true, false},
        ChoiceCase{"NoSessionAtAll", {std::nullopt, false, std::nullopt}, Both(NoSession, NoAccessibility), false,
                   false},
        ChoiceCase{"EmptySessionAddress", {"", true, std::nullopt}, Both(NoSession, NoAccessibility), false, false},
        ChoiceCase{"NoSessionAccessibilityLeftBehind", {std::nullopt, false, StaleAccessibility},
                   Both(NoSession, RefusedAccessibility), false, true},
        ChoiceCase{"SessionAccessibilityLeftBehind", {LiveSession, false, StaleAccessibility}, RefusedAccessibility,
                   false, true},
        ChoiceCase{"EmptyAccessibilityAddress", {LiveSession, false, ""}, {}, false, false},
        // Read from the root window: handed on when live, so that GTK does
        // not read it again.
        ChoiceCase{"LiveAccessibilityOnTheDisplay", {LiveSession, false, LiveAccessibility, true},
                   {{"AT_SPI_BUS_ADDRESS", LiveAccessibility}}, false, false},
        ChoiceCase{"NoSessionLiveAccessibilityOnTheDisplay", {std::nullopt, false, LiveAccessibility, true},
                   Both(NoSession, {{"AT_SPI_BUS_ADDRESS", LiveAccessibility}}), false, false},
        ChoiceCase{"StaleAccessibilityOnTheDisplay", {LiveSession, false, StaleAccessibility, true},
                   RefusedAccessibility, false, true}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.Name; });

struct ReadersCase {
    const char* Name;
    AccessibilityReaders Readers;
    std::optional<std::string> NoAtBridge;
    // Whether the display is expected to be asked.
    bool Read;
};

class DisplayAccessibilityBusReadTest : public testing::TestWithParam<ReadersCase> {};

TEST_P(DisplayAccessibilityBusReadTest, OnlyWhenSomebodyLooksForTheBus)
{
    const ReadersCase& c = GetParam();
    EXPECT_EQ(DisplayAccessibilityBusRead(c.Readers, c.NoAtBridge), c.Read);
}

// The setting is read as a number, so "0" and the empty text both give 0 and leave the bridge on;
// only 1 turns it off. With the engine among the readers, even "1" makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayAccessibilityBusReadTest,
    testing::Values(ReadersCase{"ToolkitWithItsBridge", AccessibilityReaders::Toolkit, std::nullopt, true},
                    ReadersCase{"ToolkitWithItsBridgeOff", AccessibilityReaders::Toolkit, "1", false},
                    ReadersCase{"ToolkitWithItsBridgeOn", AccessibilityReaders::Toolkit, "0", true},
                    ReadersCase{"ToolkitWithAnEmptySetting", AccessibilityReaders::Toolkit, "", true},
                    ReadersCase{"EngineWhateverTheBridge", AccessibilityReaders::ToolkitAndEngine, "1", true}),
    [](const testing::TestParamInfo<ReadersCase>& info) { return info.param.Name; });

} // namespace
