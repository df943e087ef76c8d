#include "platform/PageCacheFolder.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace websaver::platform {

namespace fs = std::filesystem;

bool PageCacheFolder::Prepare()
{
    // The folders above are the user's ordinary cache folders; only the
    // last one needs to be private.
    std::error_code error;
    fs::create_directories(fs::path(Folder).parent_path().parent_path(), error);
    const FolderTrust trust = EnsurePrivateFolder(Folder);
    if (trust != FolderTrust::Private)
        log::Warning("the page cache %s is not used: %s", Folder.c_str(), DescribeFolderTrust(trust));
    return trust == FolderTrust::Private;
}

std::optional<std::string> PageCacheFolder::Read(const std::string& name) const
{
    return ReadWholeFile(PathOf(name));
}

bool PageCacheFolder::Write(const std::string& name, std::string_view bytes)
{
    return WriteFileAtomically(PathOf(name), bytes, 0600);
}

void PageCacheFolder::Remove(const std::string& name)
{
    ::unlink(PathOf(name).c_str());
}

std::vector<std::string> PageCacheFolder::Names() const
{
    // readdir's own file types: a cache of ten thousand pages is listed
    // without a stat of each file.
    std::vector<std::string> names;
    DIR* folder = ::opendir(Folder.c_str());
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat info {};
        const bool regular = entry->d_type == DT_REG ||
                             (entry->d_type == DT_UNKNOWN && ::fstatat(::dirfd(folder), entry->d_name, &info,
                                                                       AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISREG(info.st_mode));
        if (regular)
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

} // namespace websaver::platform
