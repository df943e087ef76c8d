#pragma once

#include "system/ModuleCheck.h"

#include <string>

namespace websaver {
class PayloadSource;
class RegistryStore;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {

// The settings dialog and the preview live in a module of their own,
// libwebsaver-desktop.so in the support-library folder, so that the runtime
// links no GTK (system/DesktopBoundary.h).

// Loads the module and tells whether this runtime may run it.
ModuleCheck CheckDesktopModule();

// Run the settings dialog (app::RunSettingsDialog) and the preview
// (app::RunPreview) in the module. A module that is missing or does not fit
// is refused with a message: exit code 1.
int RunSettingsDialog(SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                      PayloadSource* payload);
int RunPreview(bool picture, SaverProcess& process);

} // namespace websaver::platform
