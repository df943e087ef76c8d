/*
 * Provides folders that only the user can enter. One function takes a fixed path and judges what
 * is there, refusing an unsuitable folder without repairing it; the other makes a new folder under
 * a unique name.
 */
#include "system/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace websaver::platform {

FolderTrust EnsurePrivateFolder(const std::string& folder)
{
    // lstat follows a symlink when the path ends with '/', so drop it.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // An existing entry is no failure yet: the checks below decide on it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return FolderTrust::CannotCreate;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return FolderTrust::CannotCreate;
    if (S_ISLNK(info.st_mode))
        return FolderTrust::Symlink;
    if (!S_ISDIR(info.st_mode))
        return FolderTrust::NotAFolder;
    if (info.st_uid != ::getuid())
        return FolderTrust::NotOurs;
    // Any group or other bit refuses the folder: 0750 & 077 leaves 050.
    if ((info.st_mode & 077) != 0)
        return FolderTrust::OpenToOthers;
    return FolderTrust::Private;
}

std::optional<std::string> CreateFreshPrivateFolder(const std::string& parent, const std::string& prefix)
{
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return pattern + '/';
}

} // namespace websaver::platform
