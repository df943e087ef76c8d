#include "platform/posix/CloseDeadline.h"

#include "platform/posix/TreeRemoval.h"
#include "system/Log.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace websaver::platform {

namespace {

constexpr int NotFinished = -1;

// How standard error takes the message without ever making the thread wait.
enum class MessageWay { None, Write, Send };

// Removes every entry but subfolders from the folder open as `folderFd`,
// with system calls only: no allocation, no lock. Names removed while the
// listing is read can make it skip others, so it is read again until a pass
// removes nothing (bounded, in case files keep coming).
void RemoveFilesAt(int folderFd)
{
    alignas(dirent64) char listing[4096];
    for (int pass = 0; pass < 16; ++pass) {
        if (::lseek(folderFd, 0, SEEK_SET) < 0)
            return;
        bool removed = false;
        ssize_t size;
        while ((size = ::getdents64(folderFd, listing, sizeof listing)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                bool folder = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat info {};
                    folder = ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
                }
                if (!folder && ::unlinkat(folderFd, name, 0) == 0)
                    removed = true;
            }
        }
        if (!removed)
            return;
    }
}

// A descriptor for the message that never blocks. A pipe or a terminal is
// opened again through /proc: that gives this process a description of its
// own to make non-blocking, where changing the inherited one would change it
// for every process that shares it. A socket (the journal's) is sent to
// without waiting; a file never waits for a reader.
int OpenMessageChannel(MessageWay& way)
{
    struct stat info {};
    way = MessageWay::None;
    if (::fstat(STDERR_FILENO, &info) != 0)
        return -1;
    if (S_ISSOCK(info.st_mode)) {
        way = MessageWay::Send;
        return STDERR_FILENO;
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            way = MessageWay::Write;
        return fd;
    }
    way = MessageWay::Write;
    return STDERR_FILENO;
}

} // namespace

struct CloseDeadline::Expiry {
    std::chrono::milliseconds Limit;
    std::atomic<int> ExitCode{NotFinished};
    bool Started = false;
    std::vector<int> FoldersToPrune;
    std::vector<FolderIdentity> FoldersKept;
    std::vector<int> FoldersToEmpty;
    std::vector<std::string> FoldersToRemove;
    int MessageFd = -1;
    MessageWay Way = MessageWay::None;
    char Message[160] = {};
    size_t MessageLength = 0;

    // Runs on the deadline's thread once the limit has passed.
    [[noreturn]] void EndProcess() const
    {
        int code = ExitCode.load();
        if (code == NotFinished) {
            const uint64_t pruneDeadline =
                MonotonicNanoseconds() + static_cast<uint64_t>(std::chrono::nanoseconds(PruneLimit).count());
            for (const int folder : FoldersToPrune)
                RemoveSubfoldersAt(folder, FoldersKept.data(), FoldersKept.size(), pruneDeadline);
            for (const int folder : FoldersToEmpty)
                RemoveFilesAt(folder);
            for (const std::string& folder : FoldersToRemove)
                ::rmdir(folder.c_str());
            code = 1;
        }
        if (Way == MessageWay::Send)
            (void)::send(MessageFd, Message, MessageLength, MSG_DONTWAIT | MSG_NOSIGNAL);
        else if (Way == MessageWay::Write)
            (void)::write(MessageFd, Message, MessageLength);
        ::_exit(code);
    }
};

CloseDeadline::CloseDeadline(std::chrono::milliseconds limit) : State(new Expiry)
{
    State->Limit = limit;
}

void CloseDeadline::Start(const std::vector<std::string>& toPrune, const std::vector<std::string>& toEmpty,
                          const std::vector<std::string>& toRemove)
{
    if (State->Started)
        return;
    State->Started = true;
    // Never through a symlink, as every other emptying of these folders.
    const auto openExactly = [](std::string path) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    for (const std::string& path : toPrune) {
        if (const int fd = openExactly(path); fd >= 0)
            State->FoldersToPrune.push_back(fd);
    }
    for (const std::string& path : toEmpty) {
        const int fd = openExactly(path);
        struct stat info {};
        if (fd < 0)
            continue;
        State->FoldersToEmpty.push_back(fd);
        if (::fstat(fd, &info) == 0)
            State->FoldersKept.push_back({info.st_dev, info.st_ino});
    }
    State->FoldersToRemove = toRemove;
    State->MessageFd = OpenMessageChannel(State->Way);
    const int length = std::snprintf(State->Message, sizeof State->Message,
                                     "websaver: the saver did not end within %lld ms of closing; ending it now\n",
                                     static_cast<long long>(State->Limit.count()));
    State->MessageLength = length > 0 ? std::min(static_cast<size_t>(length), sizeof State->Message - 1) : 0;

    const Expiry* expiry = State;
    try {
        // Detached: a process that ends in time takes the sleeping thread
        // with it.
        std::thread([expiry] {
            // Signals stay with the threads that handle them, and a message
            // to a pipe whose reader is gone fails here instead of ending
            // the process before the folders are emptied.
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            std::this_thread::sleep_for(expiry->Limit);
            expiry->EndProcess();
        }).detach();
    } catch (const std::system_error& error) {
        log::Warning("the close deadline cannot start, so nothing bounds the close: %s", error.what());
    }
}

void CloseDeadline::Finish(int exitCode)
{
    State->ExitCode = exitCode;
}

} // namespace websaver::platform
