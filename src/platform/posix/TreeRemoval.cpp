#include "platform/posix/TreeRemoval.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace websaver::platform {

namespace {

// Deeper than any site (32 levels below its own folder) with room to spare;
// a tree deeper than this was not made by the saver, and is left.
constexpr int DeepestTree = 40;

// Entries removed while a listing is read can make it skip others, so a
// folder is read again until a pass removes nothing; bounded, in case
// entries keep coming.
constexpr int MostPasses = 16;

bool Past(uint64_t deadline)
{
    return deadline != NoDeadline && MonotonicNanoseconds() >= deadline;
}

bool IsDotOrDotDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool RemoveEntryAt(int parentFd, const char* name, unsigned char type, int depth, uint64_t deadline);

// Removes everything inside the folder open as `fd`; true when it is empty.
// `keep` (may be null) says which subfolders stay.
template <typename Keep>
bool EmptyAt(int fd, int depth, uint64_t deadline, const Keep& keep, bool foldersOnly)
{
    alignas(dirent64) char listing[4096];
    for (int pass = 0; pass < MostPasses; ++pass) {
        if (::lseek(fd, 0, SEEK_SET) < 0)
            return false;
        bool removed = false;
        bool left = false;
        ssize_t size;
        while ((size = ::getdents64(fd, listing, sizeof listing)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
                at += entry->d_reclen;
                if (IsDotOrDotDot(entry->d_name))
                    continue;
                if (Past(deadline))
                    return false;
                unsigned char type = entry->d_type;
                struct stat info {};
                if (type == DT_UNKNOWN || type == DT_DIR) {
                    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                        continue; // gone meanwhile
                    type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
                }
                if ((foldersOnly && type != DT_DIR) || (type == DT_DIR && keep(info))) {
                    left = true;
                    continue;
                }
                if (RemoveEntryAt(fd, entry->d_name, type, depth, deadline))
                    removed = true;
                else
                    left = true;
            }
        }
        if (size < 0)
            return false;
        if (!left)
            return true;
        if (!removed)
            return false;
    }
    return false;
}

bool RemoveEntryAt(int parentFd, const char* name, unsigned char type, int depth, uint64_t deadline)
{
    if (type != DT_DIR)
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
    if (depth >= DeepestTree)
        return false;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Replaced by a link or a file since it was listed: removed as such.
        if (errno == ENOTDIR || errno == ELOOP)
            return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
        return errno == ENOENT;
    }
    EmptyAt(fd, depth + 1, deadline, [](const struct stat&) { return false; }, false);
    ::close(fd);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace

uint64_t MonotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

bool RemoveTreeAt(int parentFd, const char* name, uint64_t deadline)
{
    struct stat info {};
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return RemoveEntryAt(parentFd, name, S_ISDIR(info.st_mode) ? DT_DIR : DT_REG, 0, deadline);
}

void RemoveSubfoldersAt(int folderFd, const FolderIdentity* kept, size_t keptCount, uint64_t deadline)
{
    EmptyAt(
        folderFd, 0, deadline,
        [&](const struct stat& info) {
            for (size_t i = 0; i < keptCount; ++i)
                if (kept[i].Device == info.st_dev && kept[i].Inode == info.st_ino)
                    return true;
            return false;
        },
        true);
}

} // namespace websaver::platform
