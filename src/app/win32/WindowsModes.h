#pragma once

namespace websaver {
class PayloadSource;
class RegistryStore;
struct SaverProcess;
} // namespace websaver

#include <string>

// The Windows saver's modes, each wired in a file of its own beside the
// entry point. Each returns the process exit code.
namespace websaver::app {

// The full-screen web window with the browser control, until the input
// that the exit conditions select closes it.
int RunWebWindow(SaverProcess& process, PayloadSource* payload);

// The settings dialog is not part of the Windows build yet: the user is
// told so, and the process ends with 1.
int RunSettingsDialogNotYetBuilt();

} // namespace websaver::app
