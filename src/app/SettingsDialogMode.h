#pragma once

#include <string>

namespace websaver {
class PayloadSource;
class RegistryStore;
struct SaverProcess;
} // namespace websaver

namespace websaver::app {

// The settings dialog, the run's main window: the run ends when it closes.
// `saverPath` is the saver whose settings are changed.
int RunSettingsDialog(SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                      PayloadSource* payload);

} // namespace websaver::app
