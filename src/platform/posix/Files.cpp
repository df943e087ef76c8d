/*
 * Reads and writes whole files and answers simple questions about paths, through POSIX calls. A
 * failed call comes back as an empty optional, an empty string or false. Replacing a file goes
 * through a temporary neighbour, so a reader sees the old content or the new, not a mix.
 */
#include "system/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace websaver::platform {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

// Reads one byte past `limit` at most, so that a result longer than `limit` tells the caller the
// file is too large: with a limit of 10, a 25-byte file gives 11 bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(std::min(static_cast<size_t>(info.st_size), limit + 1));
    char buffer[65536];
    while (content.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - content.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newFileMode)
{
    const std::filesystem::path target(path);
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;

    struct stat existing {};
    // mkstemp makes the file private to its owner, so the mode is set by hand: the one of the file
    // being replaced, or `newFileMode` for a new one.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode;
    // Synced before the rename, or a crash could leave the new name on content that never reached
    // the disk.
    const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool IsWriteProtected(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Read with readlink itself: every mode asks for it at start, and the
// standard library's filesystem code would be paged in for this alone. The
// kernel gives no longer path than PATH_MAX.
std::string ExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path without saying so; a full buffer is therefore taken as cut.
    if (length < 0 || static_cast<size_t>(length) == sizeof path)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

std::string_view PathSeparators()
{
    return "/";
}

bool IsAbsoluteLocalPath(std::string_view path)
{
    return path.starts_with('/');
}

void IgnoreFileSizeLimitSignal()
{
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
    // process, and WriteAll returns false.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace websaver::platform
