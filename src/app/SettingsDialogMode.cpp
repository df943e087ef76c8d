/*
 * Runs the settings dialog: once the display is open, it gathers the window, the shell and the
 * site data folders into one set of services, builds the form on them and blocks in Run. Whatever
 * the user does there, the result is 0; 1 means no display.
 */
#include "app/SettingsDialogMode.h"

#include "platform/gtk/ConfigDialogGtk.h"
#include "platform/gtk/ShellGio.h"
#include "platform/posix/SiteDataFolders.h"
#include "system/Files.h"
#include "system/UserFolders.h"
#include "user_settings/DistributeConfigForm.h"

#include <cstdio>

namespace websaver::app {

int RunSettingsDialog(SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                      PayloadSource* payload)
{
    if (!platform::ConfigDialogGtk::OpenDisplay()) {
        std::fputs("websaver: cannot open the display\n", stderr);
        return 1;
    }
    platform::ConfigDialogGtk window;
    platform::ShellGio shell;
    // The sign-in window is this runtime started again, with the web engine
    // the dialog runs without.
    platform::SiteDataFolders sites(platform::ExecutablePath(), {platform::UserFolders::EngineDataFolder(),
                                                                 platform::UserFolders::EngineCacheFolder()});
    // The form gets the address of sites, so it is declared last: locals are destroyed in reverse
    // order, and the form goes first.
    TDistributeConfigForm form(ConfigFormServices{process, window, shell, store, saverPath, payload, &sites});
    window.Run(form);
    return 0;
}

} // namespace websaver::app
