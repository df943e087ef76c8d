#include "platform/x11/BusAddresses.h"

#include "platform/x11/StartupDisplay.h"

#include "system/Log.h"
#include "system/UserFolders.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <sys/stat.h>

namespace websaver::platform {

namespace {

// An address of no transport at all: every client fails at once, and none
// starts a bus in its place, as an unset address would make it do.
constexpr const char* NoBus = "disabled:";

// The variables the saver may set for itself: UseReachableBusesOnly's, and
// those of the user's folders that StandInForUnusableUserFolders replaces
// for the run (with the X cookie it keeps).
constexpr const char* ChangedVariableNames[] = {"DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "WEBKIT_A11Y_BUS_ADDRESS",
                                                "AT_SPI_BUS_ADDRESS", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XAUTHORITY"};

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool IsSocket(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Where GTK and the browser engine find the accessibility bus when the
// environment does not say: the X root window, as the accessibility launcher
// left it. A launcher that has gone, or whose runtime folder was removed,
// leaves an address behind that names nothing.
std::optional<std::string> DisplayAccessibilityBus()
{
    Display* display = StartupDisplay();
    if (!display)
        return std::nullopt;
    std::optional<std::string> address;
    if (const Atom name = XInternAtom(display, "AT_SPI_BUS", True); name != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 1024, False, XA_STRING, &type, &format,
                               &count, &remaining, &data) == Success &&
            data && type == XA_STRING && format == 8)
            address = std::string(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
    }
    return address;
}

} // namespace

std::vector<std::string> BusSocketPaths(const std::string& address)
{
    std::vector<std::string> paths;
    size_t entry = 0;
    while (entry <= address.size()) {
        const size_t entryEnd = std::min(address.find(';', entry), address.size());
        const std::string_view text(address.data() + entry, entryEnd - entry);
        if (text.starts_with("unix:")) {
            size_t key = 5;
            while (key < text.size()) {
                const size_t keyEnd = std::min(text.find(',', key), text.size());
                const std::string_view pair = text.substr(key, keyEnd - key);
                if (pair.starts_with("path="))
                    paths.emplace_back(pair.substr(5));
                key = keyEnd + 1;
            }
        }
        entry = entryEnd + 1;
    }
    return paths;
}

BusChoice ChooseBuses(const BusFindings& findings, const std::function<bool(const std::string&)>& exists)
{
    const auto gone = [&exists](const std::string& address) {
        for (const std::string& path : BusSocketPaths(address))
            if (!exists(path))
                return true;
        return false;
    };

    BusChoice choice;
    bool session = true;
    if (findings.Session && !findings.Session->empty()) {
        if (gone(*findings.Session)) {
            choice.RefusedSession = findings.Session;
            session = false;
        }
    } else if (findings.Session || !findings.RuntimeBus) {
        choice.NoSession = true;
        session = false;
    }
    if (!session)
        choice.Variables.emplace_back("DBUS_SESSION_BUS_ADDRESS", NoBus);

    const bool named = findings.Accessibility && !findings.Accessibility->empty();
    if (named && gone(*findings.Accessibility))
        choice.RefusedAccessibility = findings.Accessibility;
    // Without a bus to ask, no accessibility bus can be found either.
    if (choice.RefusedAccessibility || (!named && !session)) {
        // GTK's bridge stays unloaded; the page processes do not try.
        choice.Variables.emplace_back("NO_AT_BRIDGE", "1");
        choice.Variables.emplace_back("WEBKIT_A11Y_BUS_ADDRESS", "");
    }
    // The engine takes the environment's address before the display's.
    if (choice.RefusedAccessibility)
        choice.Variables.emplace_back("AT_SPI_BUS_ADDRESS", NoBus);
    // A live address read from the display is handed on in the environment:
    // GTK's bridge would otherwise open an X connection of its own to read
    // it again.
    else if (named && findings.AccessibilityOnDisplay)
        choice.Variables.emplace_back("AT_SPI_BUS_ADDRESS", *findings.Accessibility);
    return choice;
}

bool DisplayAccessibilityBusRead(AccessibilityReaders readers, const std::optional<std::string>& noAtBridge)
{
    // The bridge's own test: the number 1.
    const bool bridgeOff = noAtBridge && std::atoi(noAtBridge->c_str()) == 1;
    return readers == AccessibilityReaders::ToolkitAndEngine || !bridgeOff;
}

void UseReachableBusesOnly(AccessibilityReaders readers)
{
    BusFindings findings;
    findings.Session = Variable("DBUS_SESSION_BUS_ADDRESS");
    const std::string runtime = UserFolders::RuntimeDir();
    findings.RuntimeBus = !runtime.empty() && IsSocket(runtime + "bus");
    findings.Accessibility = Variable("AT_SPI_BUS_ADDRESS");
    if ((!findings.Accessibility || findings.Accessibility->empty()) &&
        DisplayAccessibilityBusRead(readers, Variable("NO_AT_BRIDGE"))) {
        findings.Accessibility = DisplayAccessibilityBus();
        findings.AccessibilityOnDisplay = findings.Accessibility.has_value();
    }

    const BusChoice choice = ChooseBuses(findings, Exists);
    if (choice.RefusedSession)
        log::Warning("the session bus address %s names a socket that is gone; the saver runs without a session bus",
                     choice.RefusedSession->c_str());
    if (choice.NoSession)
        log::Debug("no session bus is set up; the saver runs without one rather than start one");
    if (choice.RefusedAccessibility)
        log::Warning("the accessibility bus address %s names a socket that is gone; accessibility is off for this run",
                     choice.RefusedAccessibility->c_str());

    for (const auto& [name, value] : choice.Variables)
        ::setenv(name.c_str(), value.c_str(), 1);
}

// Read from the environment the process was started with, which the kernel
// keeps as it was: the web display module, which links a copy of this code,
// sees the same values as the runtime that changed them.
std::vector<GivenVariable> VariablesAsGiven()
{
    std::ifstream file("/proc/self/environ", std::ios::binary);
    std::map<std::string, std::string, std::less<>> atStart;
    std::string entry;
    while (std::getline(file, entry, '\0'))
        if (const size_t equals = entry.find('='); equals != std::string::npos)
            atStart.emplace(entry.substr(0, equals), entry.substr(equals + 1));

    std::vector<GivenVariable> changed;
    for (const char* name : ChangedVariableNames) {
        const auto found = atStart.find(name);
        const std::optional<std::string> given =
            found == atStart.end() ? std::nullopt : std::optional<std::string>(found->second);
        if (given != Variable(name))
            changed.push_back(GivenVariable{name, given});
    }
    return changed;
}

} // namespace websaver::platform
