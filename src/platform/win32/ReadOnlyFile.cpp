#include "system/ReadOnlyFile.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

// The descriptor is the C runtime's, over the file's handle, so that the
// libraries that read through stdio (libzip) take it as it is.
namespace websaver::platform {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsRegularFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A descriptor that owns `file`; -1 (with the handle closed) when none can be made.
int DescriptorOwning(HANDLE file)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

} // namespace

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path)
{
    const HANDLE file = CreateFileW(WindowsPath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    if (!IsRegularFile(file)) {
        CloseHandle(file);
        return std::nullopt;
    }
    return Adopt(DescriptorOwning(file));
}

std::optional<ReadOnlyFile> ReadOnlyFile::Adopt(int fd)
{
    if (fd < 0)
        return std::nullopt;
    if (!IsRegularFile(HandleOf(fd))) {
        _close(fd);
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
            _close(Fd);
        Fd = other.Fd;
        other.Fd = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (Fd >= 0)
        _close(Fd);
}

int ReadOnlyFile::DuplicateDescriptor() const
{
    // A file object of its own, with a position of its own: a duplicated
    // handle would share this one's, which every positioned read moves.
    const HANDLE reopened = ReOpenFile(HandleOf(Fd), GENERIC_READ, ShareAll, 0);
    return reopened == INVALID_HANDLE_VALUE ? -1 : DescriptorOwning(reopened);
}

uint64_t ReadOnlyFile::Size() const
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(HandleOf(Fd), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

std::optional<std::string> ReadOnlyFile::ReadAt(uint64_t offset, size_t length) const
{
    std::string bytes(length, '\0');
    size_t done = 0;
    while (done < length) {
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
        if (!ReadFile(HandleOf(Fd), bytes.data() + done, wanted, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

} // namespace websaver::platform
