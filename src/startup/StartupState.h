#pragma once

#include <cstdint>

namespace websaver {

enum RunModeValue : int32_t {
    RunModeConfigure = 1,       // no usable argument
    RunModeConfigureSwitch = 2, // /c
    RunModeRun = 3,             // /s and every unknown switch
    RunModePreview = 4,         // /p <window>
    RunModePassword = 5,        // /a <window>
};

constexpr uint8_t SaverKindWeb = 3;

// Start-up state: fixed once while the process starts, read by everything after.
struct StartupState {
    int32_t RunMode = RunModeConfigure;
    uint8_t SaverKind = 0;
    int32_t ParentWindowHandle = 0;
    // The X11 window that was active when the saver started in run mode.
    uint64_t ReturnWindow = 0;
    bool PackageFound = false;
    bool RunAsExe = false;
};

// Started by xscreensaver (or another program that owns the screen) to draw
// into its window: that program keeps the grabs, the cursor and the exit
// conditions, and ends the saver with a signal.
inline bool IsHostedRun(const StartupState& state)
{
    return state.RunMode == RunModeRun && state.ParentWindowHandle != 0;
}

} // namespace websaver
