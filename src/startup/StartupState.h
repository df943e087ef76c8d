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

} // namespace websaver
