/*
 * Runs one sign-in window over the browser engine's data and cache folders. Unusable user folders
 * are replaced and the reachable buses chosen before the display is opened. The engine is then
 * made from the resulting folders, with the window on top of it and the form on top of that.
 */
#include "app/SignInMode.h"

#include "platform/posix/SiteDataFolders.h"
#include "platform/posix/UsableUserFolders.h"
#include "platform/webkit/SignInWindowGtk.h"
#include "platform/webkit/WebEngine.h"
#include "platform/x11/BusAddresses.h"
#include "system/Log.h"
#include "system/UserFolders.h"
#include "web/SignInForm.h"

#include <cstdio>
#include <filesystem>

namespace websaver::app {

using namespace platform;

int RunSignIn(const std::string& address)
{
    // As for the saver: a user folder the engine cannot use is replaced for
    // the run, and then nothing signed in to can be kept.
    const std::string standIns = StandInForUnusableUserFolders(UserFolders::TempDir());
    UseReachableBusesOnly(AccessibilityReaders::ToolkitAndEngine);
    int result = 1;
    if (SignInWindowGtk::OpenDisplay()) {
        const std::string data = UserFolders::EngineDataFolder(), cache = UserFolders::EngineCacheFolder();
        const bool inMemory = !standIns.empty() && (data.starts_with(standIns) || cache.starts_with(standIns));
        if (inMemory)
            log::Warning("the site data folder %s cannot be used: what is signed in to now is forgotten when the "
                         "window closes",
                         data.c_str());
        KeepSiteDataPrivate({data, cache});
        WebEngine engine(WebEngineFolders{data, cache, {}, inMemory, {}});
        SignInWindowGtk window(engine);
        TSignInForm form(SignInServices{window, address});
        window.Run(form);
        result = 0;
    } else {
        std::fputs("websaver: cannot open the X display\n", stderr);
    }
    // The window and the engine went with the block above, so their folders are no longer in use
    // here. A failed removal does not change the exit code.
    if (!standIns.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(standIns, ignored);
    }
    return result;
}

} // namespace websaver::app
