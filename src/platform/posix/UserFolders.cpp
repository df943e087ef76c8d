/*
 * Works out the user's folders from the environment, afresh at each call, so a variable replaced
 * by setenv changes the answers that follow. Folders come back ending in a slash, and callers
 * append names directly. Only the runtime folder has no fallback: it is empty when its variable is
 * unusable.
 */
#include "system/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace websaver::platform {

namespace {

std::string WithSlash(std::string folder)
{
    // Empty stays empty instead of turning into "/", which would make an unset runtime folder look
    // like the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The XDG rules ignore relative values.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return (value && value[0] == '/') ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = AbsoluteVariable("HOME");
    if (home.empty()) {
        // Without a usable HOME the password database is asked, and "/" is the last resort.
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    return WithSlash(home.empty() ? "/" : home);
}

// With HOME=/h and no XDG_CACHE_HOME, the cache folder is /h/.cache/; with XDG_CACHE_HOME=/c it is
// /c/.
std::string XdgOrHome(const char* variable, const char* underHome)
{
    const std::string value = AbsoluteVariable(variable);
    return value.empty() ? HomeFolder() + underHome : WithSlash(value);
}

} // namespace

std::string UserFolders::Home()
{
    return HomeFolder();
}

std::string UserFolders::RuntimeDir()
{
    return WithSlash(AbsoluteVariable("XDG_RUNTIME_DIR"));
}

std::string UserFolders::ConfigHome()
{
    return XdgOrHome("XDG_CONFIG_HOME", ".config/");
}

std::string UserFolders::CacheHome()
{
    return XdgOrHome("XDG_CACHE_HOME", ".cache/");
}

std::string UserFolders::DataHome()
{
    return XdgOrHome("XDG_DATA_HOME", ".local/share/");
}

std::string UserFolders::TempDir()
{
    const std::string value = AbsoluteVariable("TMPDIR");
    // /tmp is a RAM file system on many distributions; /var/tmp is on disk
    // on every one.
    return value.empty() ? "/var/tmp/" : WithSlash(value);
}

unsigned UserFolders::UserId()
{
    return ::getuid();
}

std::string UserFolders::EngineDataFolder()
{
    return DataHome() + "websaver/webkit/";
}

std::string UserFolders::EngineCacheFolder()
{
    return CacheHome() + "websaver/webkit/";
}

std::string UserFolders::PageCacheFolder()
{
    return CacheHome() + "websaver/pages/";
}

std::string UserFolders::LastPageFolder()
{
    return CacheHome() + "websaver/last-page/";
}

} // namespace websaver::platform
