#pragma once

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

// The Windows saver's own modes, each wired in a file of its own beside the
// entry point; the others keep the declarations the Linux runtime's have
// (PreviewMode.h, SettingsDialogMode.h, PasswordChangeMode.h).
namespace websaver::app {

// The full-screen web window with the browser control, until the input
// that the exit conditions select closes it. Returns the exit code.
int RunWebWindow(SaverProcess& process, PayloadSource* payload);

} // namespace websaver::app
