#pragma once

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
// copied anywhere finds the installed one.

// The module's file name, and the two entries it exports.
constexpr const char* WebDisplayModuleName = "libwebsaver-web.so";
constexpr const char* WebDisplayBuildEntry = "websaver_web_display_build";
constexpr const char* WebDisplayRunEntry = "websaver_run_web_display";

// Loads the module and runs the web display in it (RunWebWindow). A module
// that is missing, or belongs to another build of the runtime (the two share
// their data structures, so they must come from one build), is refused with
// a message: exit code 1.
int RunWebDisplay(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline);

} // namespace websaver::platform
