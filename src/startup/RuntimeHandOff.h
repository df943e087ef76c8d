#pragma once

#include "startup/CommandLine.h"
#include "system/ModuleCheck.h"

#include <functional>
#include <string>
#include <vector>

namespace websaver {

// A packaged saver carries a copy of the runtime, which may be older or newer
// than the modules installed on the machine (the web display, the desktop).
// When the module a start needs does not fit the copy, the run goes to the installed runtime, which reads
// the package from the saver's file ("--saver FILE") and loads a module of
// its own build. This is decided before the single-instance guard is taken
// and before anything is unpacked, so that the runtime taking over does both
// itself.

// The module a start runs in, told from its arguments alone before anything
// is loaded: the web display for run mode (hosted or not) and for a packaged
// saver that runs as an executable whatever its arguments; the desktop
// module for the settings dialog and the preview; none for the rest.
enum class StartModule { None, WebDisplay, Desktop };
StartModule ModuleOfStart(const HostWindowRequest& host, const std::vector<std::string>& arguments, bool runAsExe);

struct ModuleRunPlan {
    enum class Step { RunHere, HandOff, CannotRun };
    Step Next = Step::RunHere;
    // HandOff: the runtime to execute and its arguments (without the program name).
    std::string Runtime;
    std::vector<std::string> Arguments;
    // CannotRun: what went wrong and what the user can do about it.
    std::string Message;
};

// `ownPath` is the running executable; `installedRuntime` where the installed
// runtime was built to lie. `whyNotUsable` tells why a runtime file may not
// take the run (empty when it may). A run that was itself handed a saver
// file never hands it on, so two runtimes can never pass a run back and forth.
ModuleRunPlan PlanModuleRun(const ModuleCheck& module, const SaverFileRequest& request,
                                    const std::string& ownPath, const std::string& installedRuntime,
                                    const std::function<std::string(const std::string&)>& whyNotUsable);

} // namespace websaver
