#pragma once

#include <string>

namespace websaver::platform {

// The XDG base folders of the current user, each ending with '/'.
// An unset or relative variable falls back to its documented default.
struct UserFolders {
    static std::string Home();       // $HOME, else the user's entry in the password file
    static std::string RuntimeDir(); // $XDG_RUNTIME_DIR, or "" when unset
    static std::string ConfigHome(); // $XDG_CONFIG_HOME or ~/.config
    static std::string CacheHome();  // $XDG_CACHE_HOME or ~/.cache
    static std::string DataHome();   // $XDG_DATA_HOME or ~/.local/share
    // $TMPDIR or /var/tmp: for large files, so never a RAM file system
    // unless the user asks for one.
    static std::string TempDir();
    static unsigned UserId();

    // The saver's own folders beneath them.
    static std::string EngineDataFolder();  // the browser engine's site data
    static std::string EngineCacheFolder(); // the browser engine's cache
    static std::string PageCacheFolder();   // pages as last seen live
    static std::string LastPageFolder();    // the last page, kept for the user's browser
};

} // namespace websaver::platform
