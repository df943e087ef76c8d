#pragma once

#include "startup/StartupState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace websaver {

// Sets RunMode, ParentWindowHandle and ReturnWindow from the arguments (the
// program name excluded). Only the first two arguments count. The active
// window is asked for only in run mode.
void ParseCommandLine(const std::vector<std::string>& arguments, StartupState& state,
                      const std::function<uint64_t()>& activeWindow);

// The whole text read as a decimal 32-bit integer, or 0 when it is not one.
int32_t DecimalOrZero(const std::string& text);

// xscreensaver starts its savers with "-root" (it writes "--root"), drawing
// into the window that XSCREENSAVER_WINDOW names or else into the root
// window, or with "-window-id <id>". These are not switches of the other
// form, which keep their meaning.
struct HostWindowRequest {
    bool Requested = false;
    // The window to draw into; 0 for the root window of the display.
    uint32_t Window = 0;
    // Why the request cannot be followed, for the user; empty when it can.
    std::string Error;
};

// Looks at the first two arguments for a host window; `xscreensaverWindow`
// is the value of XSCREENSAVER_WINDOW, null when it is not set.
HostWindowRequest ReadHostWindowRequest(const std::vector<std::string>& arguments, const char* xscreensaverWindow);

// An X window id in decimal or as 0x hex with nothing after it; never 0,
// which names no window.
std::optional<uint32_t> ReadWindowId(const std::string& text);

// Run mode, drawing into `window` instead of a full-screen window of our own.
void UseHostWindow(StartupState& state, uint32_t window);

// "--saver FILE" in front of the other arguments runs the saver in FILE (its
// name, package and settings, and its key in the per-user store) instead of
// the one in the running executable. It is how a saver's own runtime copy
// hands its run to the installed runtime, and lets a program list name a
// saver file with the installed runtime.
struct SaverFileRequest {
    std::optional<std::string> File;
    // The arguments after the request: the run mode's.
    std::vector<std::string> Arguments;
    // Why the request cannot be followed, for the user; empty when it can.
    std::string Error;
};

SaverFileRequest ReadSaverFileRequest(const std::vector<std::string>& arguments);

// "--sign-in [ADDRESS]" opens the sign-in window, where the user signs in to
// the sites the pages come from, at ADDRESS or with no page. It is no saver
// run: no package is read and no work folder is made.
struct SignInRequest {
    bool Requested = false;
    std::string Address;
    // Why the request cannot be followed, for the user; empty when it can.
    std::string Error;
};

SignInRequest ReadSignInRequest(const std::vector<std::string>& arguments);

} // namespace websaver
