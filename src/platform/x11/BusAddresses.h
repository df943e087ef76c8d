#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace websaver::platform {

// The D-Bus buses a run may use. The browser engine's sandbox mounts the
// folder of each bus socket it is given, and cannot start when that folder is
// gone: GLib then aborts the whole saver. With no session bus at all, GLib,
// libdbus and GTK's accessibility support start a bus of their own for the X
// display (dbus-launch, a dbus-daemon, the accessibility launcher), and those
// outlive the saver. So before any of them looks, an address whose socket is
// gone is refused, and a run without a session bus stays without one.

// The socket files a D-Bus address names in its "unix:path=" entries, each
// as the browser engine reads it: the text up to the next ',' or ';'.
std::vector<std::string> BusSocketPaths(const std::string& address);

// What the environment says about the buses at start.
struct BusFindings {
    std::optional<std::string> Session; // DBUS_SESSION_BUS_ADDRESS
    bool RuntimeBus = false;            // a socket at $XDG_RUNTIME_DIR/bus, which libraries use when unset
    // AT_SPI_BUS_ADDRESS, or else the AT_SPI_BUS property of the X root window.
    std::optional<std::string> Accessibility;
    bool AccessibilityOnDisplay = false; // it came from the root window
};

// The variables to set for this run, in order, and why.
struct BusChoice {
    std::vector<std::pair<std::string, std::string>> Variables;
    std::optional<std::string> RefusedSession;
    std::optional<std::string> RefusedAccessibility;
    bool NoSession = false; // none was set up: the run goes without one
};

// Decides from the findings; `exists` tells whether a file is there.
BusChoice ChooseBuses(const BusFindings& findings, const std::function<bool(const std::string&)>& exists);

// Who looks for the accessibility bus in the mode that follows: GTK's
// accessibility bridge, and in the modes with web pages the browser engine.
enum class AccessibilityReaders { Toolkit, ToolkitAndEngine };

// Whether the root window's accessibility address has anyone to read it:
// the engine always does, GTK's bridge unless NO_AT_BRIDGE=1 keeps it
// unloaded. Nobody: the display is not asked.
bool DisplayAccessibilityBusRead(AccessibilityReaders readers, const std::optional<std::string>& noAtBridge);

// Reads the findings, logs what is refused and sets the variables. Runs
// first thing in main, before GLib, GTK or the engine looks for a bus.
void UseReachableBusesOnly(AccessibilityReaders readers);

// A variable the saver changed for itself (a bus address here, or a user
// folder replaced for the run), with the value the user's session gave it
// (none: it was unset). Programs the saver starts for the user, such as the
// web browser with the last page, get these back.
struct GivenVariable {
    std::string Name;
    std::optional<std::string> Value;
};
std::vector<GivenVariable> VariablesAsGiven();


} // namespace websaver::platform
