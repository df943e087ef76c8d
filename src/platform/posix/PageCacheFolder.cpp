/*
 * Keeps cache files in one private folder, with a writer thread between the callers and the disk.
 * Write only stores the bytes in Waiting; WriteInTurn moves one entry at a time to Writing and
 * saves it with Lock released. Read looks in both maps before the disk, and Remove waits on
 * Changed until its file is no longer being written. Prepare has to succeed before the other calls
 * are of use, as it creates the folder.
 */
#include "platform/posix/PageCacheFolder.h"

#include "system/Files.h"
#include "system/Log.h"
#include "system/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace websaver::platform {

namespace fs = std::filesystem;

PageCacheFolder::PageCacheFolder(std::string folder, DurableWrite write)
    : Folder(std::move(folder)), WriteDurably(std::move(write))
{
}

PageCacheFolder::~PageCacheFolder()
{
    {
        // Set under Lock so that the writer cannot test its condition, miss the change and then
        // sleep through the notification.
        std::lock_guard guard(Lock);
        Closing = true;
    }
    Changed.notify_all();
    if (Writer.joinable())
        Writer.join();
}

PageCacheFolder::DurableWrite PageCacheFolder::DefaultWrite()
{
    return [](const std::string& path, std::string_view bytes, unsigned newFileMode) {
        return WriteFileAtomically(path, bytes, newFileMode);
    };
}

bool PageCacheFolder::Prepare()
{
    // The folders above are the user's ordinary cache folders; only the
    // last one needs to be private.
    std::error_code error;
    // The first parent_path only drops the final '/': "c/pages/" gives "c/pages", then "c". An
    // error is not reported here, as EnsurePrivateFolder then fails with its own reason.
    fs::create_directories(fs::path(Folder).parent_path().parent_path(), error);
    const FolderTrust trust = EnsurePrivateFolder(Folder);
    if (trust != FolderTrust::Private)
        log::Warning("the page cache %s is not used: %s", Folder.c_str(), DescribeFolderTrust(trust));
    return trust == FolderTrust::Private;
}

std::optional<std::string> PageCacheFolder::Read(const std::string& name) const
{
    {
        std::lock_guard guard(Lock);
        // Waiting comes first because its bytes are newer than those being written.
        for (const auto* held : {&Waiting, &Writing})
            if (const auto newest = held->find(name); newest != held->end())
                return newest->second;
    }
    return ReadWholeFile(PathOf(name));
}

bool PageCacheFolder::Write(const std::string& name, std::string_view bytes)
{
    {
        std::lock_guard guard(Lock);
        Waiting[name] = std::string(bytes);
        // Checked under Lock, so concurrent first writes start one thread only.
        if (!Writer.joinable())
            Writer = std::thread([this] { WriteInTurn(); });
    }
    Changed.notify_all();
    return true;
}

void PageCacheFolder::WriteInTurn()
{
    std::unique_lock guard(Lock);
    for (;;) {
        Changed.wait(guard, [this] { return Closing || !Waiting.empty(); });
        // Closing alone does not end the loop: entries still waiting are written first.
        if (Waiting.empty())
            return;
        // The newest bytes of one file; a newer write of it that comes
        // meanwhile waits for the next turn.
        Writing.insert(Waiting.extract(Waiting.begin()));
        // These references stay valid while unlocked, as no other thread changes Writing.
        const auto& [name, bytes] = *Writing.begin();
        guard.unlock();
        const bool written = WriteDurably(PathOf(name), bytes, 0600);
        if (!written)
            log::Warning("the page cache file %s could not be written", name.c_str());
        guard.lock();
        Writing.clear();
        Changed.notify_all();
    }
}

void PageCacheFolder::Remove(const std::string& name)
{
    std::unique_lock guard(Lock);
    Waiting.erase(name);
    Changed.wait(guard, [&] { return !Writing.contains(name); });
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
        // Some file systems report no type, and only then is the file examined, without following
        // links.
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
