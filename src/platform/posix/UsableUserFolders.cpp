#include "platform/posix/UsableUserFolders.h"

#include "system/Log.h"
#include "system/PrivateFolder.h"
#include "system/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace websaver::platform {

namespace {

using FolderOf = std::string (*)();

// A variable that names a user folder, and the saver's folders beneath it.
// HOME comes first: the XDG folders that are not set lie inside it.
struct UserFolder {
    const char* Variable;
    const char* StandInName;
    FolderOf Base;
    std::vector<FolderOf> Beneath;
};

const UserFolder Checked[] = {
    {"HOME", "home", UserFolders::Home, {}},
    {"XDG_CONFIG_HOME", "config", UserFolders::ConfigHome, {}},
    {"XDG_CACHE_HOME", "cache", UserFolders::CacheHome,
     {UserFolders::EngineCacheFolder, UserFolders::PageCacheFolder, UserFolders::LastPageFolder}},
    {"XDG_DATA_HOME", "data", UserFolders::DataHome, {UserFolders::EngineDataFolder}},
    {"XDG_RUNTIME_DIR", "runtime", UserFolders::RuntimeDir, {}},
};

// The first folder of `user` that cannot be used, with why.
std::optional<std::pair<std::string, std::string>> FirstUnusable(const UserFolder& user)
{
    const std::string base = user.Base();
    if (base.empty())
        return std::nullopt; // an unset runtime folder: the libraries do without
    if (std::optional<std::string> why = WhyFolderUnusable(base))
        return std::make_pair(base, *why);
    for (const FolderOf folder : user.Beneath)
        if (std::optional<std::string> why = WhyFolderUnusable(folder()))
            return std::make_pair(folder(), *why);
    return std::nullopt;
}

// Without XAUTHORITY, X clients read the X server's cookie from the home
// folder; one that can still be read there (in a read-only home) stays in
// use, or the saver could not open the display.
void KeepXCookie(const std::string& home)
{
    const std::string cookie = home + ".Xauthority";
    if (!std::getenv("XAUTHORITY") && ::access(cookie.c_str(), R_OK) == 0)
        ::setenv("XAUTHORITY", cookie.c_str(), 1);
}

// Makes `path` and its missing parents private (0700), as the saver and the
// engine make their own folders: the page cache refuses one open to others.
// Returns 0, or the errno of the step that failed.
int MakePrivateFolders(const std::string& path)
{
    std::filesystem::path part;
    for (const std::filesystem::path& name : std::filesystem::path(path)) {
        part /= name;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

} // namespace

std::optional<std::string> WhyFolderUnusable(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return std::string("it is a link to nothing");
        if (error != ENOENT)
            return std::string("it cannot be reached: ") + std::strerror(error);
        if (const int failed = MakePrivateFolders(path))
            return std::string("it is missing and cannot be made: ") + std::strerror(failed);
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode))
        return std::string("it is not a folder");
    // Asked of the kernel rather than read from the mode, so that a read-only
    // mount counts for every user, root included.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return errno == EROFS ? std::string("it is on a read-only file system")
                              : std::string("it cannot be written: ") + std::strerror(errno);
    return std::nullopt;
}

std::string StandInForUnusableUserFolders(const std::string& areaParent)
{
    std::string area;
    for (const UserFolder& user : Checked) {
        const auto unusable = FirstUnusable(user);
        if (!unusable)
            continue;
        const auto& [folder, why] = *unusable;
        if (area.empty()) {
            const std::string prefix = "websaver-folders-" + std::to_string(UserFolders::UserId()) + "-";
            if (const std::optional<std::string> made = CreateFreshPrivateFolder(areaParent, prefix)) {
                area = *made;
            } else {
                log::Warning("%s cannot be used: %s; no folder can be made in %s to take its place", folder.c_str(),
                             why.c_str(), areaParent.c_str());
                return area;
            }
        }
        const std::string standIn = area + user.StandInName;
        if (::mkdir(standIn.c_str(), 0700) != 0) {
            log::Warning("%s cannot be used: %s; %s cannot be made to take its place", folder.c_str(), why.c_str(),
                         standIn.c_str());
            continue;
        }
        if (user.Variable == std::string_view("HOME"))
            KeepXCookie(folder);
        ::setenv(user.Variable, standIn.c_str(), 1);
        log::Warning("%s cannot be used: %s; for this run %s is %s", folder.c_str(), why.c_str(), user.Variable,
                     standIn.c_str());
    }
    return area;
}

} // namespace websaver::platform
