/*
 * Owns the descriptor of one regular file and reads from it without a shared file position. Both
 * ways in end in Adopt, which turns away directories, pipes and the like. Moves hand the
 * descriptor on and leave -1 behind, which the destructor and the assignment take as nothing to
 * close.
 */
#include "system/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace websaver::platform {

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path)
{
    return Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// Owns fd from here on: a refused descriptor is closed here, so the caller must not close it
// again.
std::optional<ReadOnlyFile> ReadOnlyFile::Adopt(int fd)
{
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadOnlyFile(fd);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : Fd(other.Fd)
{
    other.Fd = -1;
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    if (this != &other) {
        if (Fd >= 0)
            ::close(Fd);
        Fd = other.Fd;
        other.Fd = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (Fd >= 0)
        ::close(Fd);
}

int ReadOnlyFile::DuplicateDescriptor() const
{
    // The caller owns the new descriptor and must close it; -1 means that none could be made.
    return ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
}

uint64_t ReadOnlyFile::Size() const
{
    struct stat info {};
    return ::fstat(Fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// A short result is no error: 8 bytes asked for at offset 6 of a 10-byte file come in as 4, then
// 0, and those 4 are returned.
std::optional<std::string> ReadOnlyFile::ReadAt(uint64_t offset, size_t length) const
{
    std::string bytes(length, '\0');
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(Fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace websaver::platform
