#pragma once

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {
class BackgroundWorkWin32;
} // namespace websaver::platform

// The Windows saver's own modes, each wired in a file of its own beside the
// entry point; the others keep the declarations the Linux runtime's have
// (PreviewMode.h, SettingsDialogMode.h, PasswordChangeMode.h).
namespace websaver::app {

// The full-screen web window with the browser control, until the input
// that the exit conditions select closes it. Items are extracted by
// `background`, whose waits the window's input filter sees through. Returns
// the exit code.
int RunWebWindow(SaverProcess& process, PayloadSource* payload, platform::BackgroundWorkWin32& background);

} // namespace websaver::app
