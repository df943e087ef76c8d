/*
 * Reads and replaces whole files and answers questions about paths, for callers that hold paths as
 * narrow strings. Paths are widened by WindowsPath on their way into Windows, and the program's
 * own path comes back through Narrow. Writing fills a temporary neighbour first and swaps it in
 * only when complete, so a write that fails midway leaves the target's content as it was.
 */
#include "system/Files.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include <windows.h>

namespace websaver::platform {

namespace {

struct HandleCloser {
    HANDLE Handle;
    ~HandleCloser()
    {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
};

// WriteFile counts in a DWORD and may take fewer bytes than offered, so the view shrinks by what
// was really written until it is empty. Pieces are capped at 1 GiB: 2.5 GiB goes out in at least
// three calls. A successful call that wrote nothing counts as failure, as the loop would otherwise
// never end.
bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::wstring RandomSuffix()
{
    static std::mt19937_64 generator{std::random_device{}()};
    return std::to_wstring(generator() & 0xFFFFFFFFFFFF);
}

} // namespace

// Returns at most limit + 1 bytes. The extra byte lets a caller tell a file that is too long from
// one that just fits: with a limit of 10, a 50-byte file gives 11 bytes and a 10-byte file gives
// 10. An empty file gives an empty string, while a file that cannot be opened or read gives no
// value.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit)
{
    const HandleCloser file{CreateFileW(WindowsPath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.Handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string content;
    LARGE_INTEGER size{};
    // The size only saves reallocations; the loop below goes by what ReadFile delivers, so a file
    // that grows or shrinks meanwhile does no harm here.
    if (GetFileSizeEx(file.Handle, &size) && size.QuadPart > 0)
        content.reserve(std::min(static_cast<size_t>(size.QuadPart), limit + 1));
    char buffer[65536];
    while (content.size() <= limit) {
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min(sizeof buffer, limit + 1 - content.size()));
        if (!ReadFile(file.Handle, buffer, wanted, &got, nullptr))
            return std::nullopt;
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    return content;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned)
{
    // Windows keeps no mode bits: a new file takes the permissions its
    // folder hands down, and a file replaced keeps its own.
    const std::wstring target = WindowsPath(path);
    const std::filesystem::path targetPath(target);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
        // The temporary file lies in the target's own folder, so that the swap stays on one volume
        // and needs no copying.
        temp = (targetPath.parent_path() / (L"." + targetPath.filename().wstring() + L"." + RandomSuffix())).wstring();
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another suffix; a missing folder or denied access
        // would fail the same way each time.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The content is flushed before the swap, so that the target's name does not come to stand for
    // data not yet on disk. The handle must be closed by then too: it was opened without sharing,
    // which would block the rename.
    const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
    const bool closed = CloseHandle(file);
    // ReplaceFileW keeps the old file's attributes and access list.
    const bool replaced =
        written && closed &&
        (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES
             ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
             : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH));
    if (!replaced)
        DeleteFileW(temp.c_str());
    return replaced;
}

bool IsWriteProtected(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WindowsPath(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // pass for a read-only one.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WindowsPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut short and the returned length equals the buffer's size,
        // so only a smaller length proves it whole. The buffer then doubles, from 260 to 520
        // characters and on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Windows may start a saver by its short (8.3) name; the saver's name
    // and its key in the registry are its long one.
    std::wstring longPath(path.size() + MAX_PATH, L'\0');
    const DWORD longLength = GetLongPathNameW(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    // When the buffer is too small the call returns the size it needs, which is not below the
    // buffer's size; then, as on failure, the path is returned as Windows gave it.
    if (longLength > 0 && longLength < longPath.size()) {
        longPath.resize(longLength);
        return Narrow(longPath);
    }
    return Narrow(path);
}

std::string_view PathSeparators()
{
    return "\\/";
}

bool IsAbsoluteLocalPath(std::string_view path)
{
    // Setting bit 0x20 turns an upper-case letter into its lower-case one, so "C:\x" and "c:/x"
    // both pass. "C:x" does not, being relative to the drive's current folder.
    const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    // Two equal separators begin a share, as in "\\server"; a single one, as in "\folder", still
    // depends on the current drive.
    const bool share = path.size() >= 3 && (path[0] == '\\' || path[0] == '/') && path[1] == path[0];
    return drive || share;
}

void IgnoreFileSizeLimitSignal()
{
    // Windows has no file-size limit that ends a process: a write that
    // cannot be made fails on its own.
}

} // namespace websaver::platform
