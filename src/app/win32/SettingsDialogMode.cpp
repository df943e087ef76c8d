#include "app/SettingsDialogMode.h"

#include "platform/win32/ConfigDialogWin32.h"
#include "platform/win32/ShellWin32.h"
#include "user_settings/DistributeConfigForm.h"

namespace websaver::app {

int RunSettingsDialog(SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                      PayloadSource* payload)
{
    platform::ConfigDialogWin32 window;
    platform::ShellWin32 shell;
    // No signed-in sites: the WebBrowser control keeps the system's own.
    TDistributeConfigForm form(ConfigFormServices{process, window, shell, store, saverPath, payload, nullptr});
    window.Run(form);
    return 0;
}

} // namespace websaver::app
