#pragma once

#include "system/ModuleCheck.h"

#include <string>

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {

class CloseDeadline;

// The web display lives in a module of its own, libwebsaver-web.so in the
// support-library folder, which only the modes that show pages load: the
// settings dialog and the preview start without the web engine's libraries.
// The module is found through the runtime's run path, so a packaged saver
// copied anywhere finds the installed one (system/WebDisplayBoundary.h).

// Loads the module and tells whether this runtime may run it.
ModuleCheck CheckWebDisplayModule();

// Runs the web display in the module (app::RunWebDisplay). A module that is missing
// or does not fit is refused with a message: exit code 1.
int RunWebDisplay(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline);

// Runs the sign-in window in the module (app::RunSignIn). A module that is
// missing or has no sign-in window is refused with a message: exit code 1.
int RunSignInWindow(const std::string& address);

} // namespace websaver::platform
