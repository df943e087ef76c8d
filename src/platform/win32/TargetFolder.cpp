/*
 * Writes files into a folder that is held open, and reads and removes what lies there. A
 * TargetFolder hands out PendingFile objects, each with its own duplicate of the folder's handle,
 * so they can outlive it. Bytes are appended, usually under a temporary name, and Commit moves the
 * file to its final name; a PendingFile destroyed without a successful Commit deletes its file.
 * AlsoPublishAs works from the temporary name, so it belongs after the last byte and before
 * Commit.
 */
#include "system/TargetFolder.h"

#include "platform/win32/FolderTree.h"
#include "platform/win32/PrivateSecurity.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <random>

#include <windows.h>

// Windows has no openat: a folder is held open by a handle (the C runtime's
// descriptor over it), and every name inside it is reached through the path
// Windows reports for that handle at the time of the call, so a folder that
// was moved is still the one written into. Links (symbolic links and
// junctions) are opened as links, never followed, and refused where a file
// or a folder is wanted.
namespace websaver::platform {

namespace {

// Sharing for deletion is what lets others rename or move a folder while it is held open here.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle is only borrowed: the descriptor still owns it, and _close on the descriptor closes
// both.
HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// -1, with the handle closed, when no descriptor can be made.
int DescriptorOwning(HANDLE handle, int flags)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

std::wstring FolderPathOf(int folderFd)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(HandleOf(folderFd), path.data(),
                                                       static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        // On success the length leaves out the terminator; when the buffer is too small it is the
        // size needed, terminator included. A path of 300 characters first gives 301, the buffer
        // grows to 302, and the second call gives 300, which fits.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

// Does not check the name: callers pass it through IsBareFileName first, or use a name made here.
// An empty result means that the folder's path could not be had.
std::wstring PathInside(int folderFd, const std::string& name)
{
    const std::wstring folder = FolderPathOf(folderFd);
    return folder.empty() ? std::wstring() : folder + L"\\" + Widen(name);
}

// A name no archive member is likely to use; CREATE_NEW makes a clash harmless.
std::string RandomTempName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    uint64_t bits = generator();
    static const char Hex[] = "0123456789abcdef";
    std::string name = ".websaver-";
    // Writes the 64 bits as 16 hex digits, lowest first, so bits ending in 0x1f start with "f1".
    // The whole name is 26 characters long.
    for (int i = 0; i < 16; ++i, bits >>= 4)
        name += Hex[bits & 0xF];
    return name;
}

// Gives each PendingFile a folder descriptor of its own, to be closed separately from the
// TargetFolder's.
int DuplicateFolder(int folderFd)
{
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), HandleOf(folderFd), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return -1;
    return DescriptorOwning(copy, _O_RDONLY);
}

// The file `name` inside the folder, made anew; -1 when something lies there.
int CreateFileInside(int folderFd, const std::string& name)
{
    const std::wstring path = PathInside(folderFd, name);
    if (path.empty())
        return -1;
    // Shared for deleting, so that the file can be renamed into place by
    // its path while it is open.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The last error is left as it is, because Create reads it to tell a name clash from a real
    // failure.
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    return DescriptorOwning(file, _O_RDWR);
}

// A descriptor over the folder at `path`; -1 when it is no folder, or a
// link when links are not followed.
int OpenFolderHandle(const std::wstring& path, bool followLink)
{
    // An empty path is how PathInside reports failure, so callers may pass its result on
    // unchecked.
    if (path.empty())
        return -1;
    // Windows opens a folder with CreateFileW only when FILE_FLAG_BACKUP_SEMANTICS is given. The
    // other flag opens a link itself instead of what it points to.
    const HANDLE folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                      nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return -1;
    // The attributes are asked of the open handle and not of the path, so they belong to the very
    // folder that is kept, even if the name is changed meanwhile.
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!followLink && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(folder);
        return -1;
    }
    return DescriptorOwning(folder, _O_RDONLY);
}

// Writes at a given position, so nothing depends on the handle's own file pointer. The position is
// split in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
bool WriteAt(HANDLE file, const char* data, DWORD length, uint64_t position, DWORD& written)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return WriteFile(file, data, length, &written, &at);
}

bool ReadAt(HANDLE file, char* data, DWORD length, uint64_t position, DWORD& got)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    if (ReadFile(file, data, length, &got, &at))
        return true;
    // A read at a given position past the end fails with this error; it is turned into a success
    // of no bytes, so callers test for the end by got == 0 alone.
    if (GetLastError() == ERROR_HANDLE_EOF) {
        got = 0;
        return true;
    }
    return false;
}

// Names Windows keeps for devices, with any extension: a file of that name
// would be the device.
bool IsDeviceName(std::string_view name)
{
    // Only the part before the first dot counts, without trailing blanks and in upper case:
    // "nul.txt" and "aux .c" are both devices.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    static constexpr std::array<std::string_view, 4> Plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(Plain.begin(), Plain.end(), stem) != Plain.end())
        return true;
    // COM1 to COM9 and LPT1 to LPT9 match; "COM0" and "COM10" do not.
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

} // namespace

// Takes what follows the last separator of either kind: "a/b\c.txt" gives "c.txt", and "a/" gives
// an empty name. Other forbidden characters stay in, so the result still needs IsBareFileName.
std::string BareFileName(std::string_view name)
{
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    if (name == "." || name == "..")
        return {};
    return std::string(name);
}

bool IsBareFileName(std::string_view name)
{
    // Windows drops trailing dots and blanks from ordinary paths, so "a.txt." could end up meaning
    // "a.txt".
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;
    // ':' would name a stream of another file; the others Windows refuses.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    return !IsDeviceName(name);
}

// Takes over both descriptors; the destructor closes them.
PendingFile::PendingFile(int folderFd, int fd, std::string tempName, std::string finalName)
    : FolderFd(folderFd), Fd(fd), TempName(std::move(tempName)), FinalName(std::move(finalName))
{
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : FolderFd(other.FolderFd), Fd(other.Fd), TempName(std::move(other.TempName)),
      FinalName(std::move(other.FinalName)), Size(other.Size), LastError(other.LastError),
      Committed(other.Committed)
{
    // With both descriptors at -1 the destructor of the moved-from object closes nothing and
    // deletes no file.
    other.FolderFd = -1;
    other.Fd = -1;
}

PendingFile::~PendingFile()
{
    // The file is closed first, since a deleted file stays until its last handle is gone. The
    // folder is closed last, because the path for the deletion is worked out from it.
    if (Fd >= 0)
        _close(Fd);
    if (FolderFd >= 0) {
        if (!Committed && !TempName.empty())
            DeleteFileW(PathInside(FolderFd, TempName).c_str());
        _close(FolderFd);
    }
}

bool PendingFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile counts in 32 bits, so long input goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three writes.
        const auto piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        if (!WriteAt(HandleOf(Fd), bytes.data(), piece, Size, written) || written == 0) {
            // A write that takes no bytes and leaves no error is reported as a full disk; going on
            // would loop for ever.
            LastError = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                        : static_cast<int>(GetLastError());
            return false;
        }
        bytes.remove_prefix(written);
        // Size is also the position of the next write. After a failure it still counts the pieces
        // that were written.
        Size += written;
    }
    return true;
}

bool PendingFile::AppendRange(const ReadOnlyFile& source, uint64_t offset, uint64_t length, const std::stop_token& stop)
{
    // Windows copies between two open files through memory: a buffer of a
    // few MiB, with a stop looked at between pieces.
    constexpr DWORD Piece = 4u << 20;
    // Left uninitialised, as only the bytes that a read has filled are used.
    const auto buffer = std::make_unique_for_overwrite<char[]>(Piece);
    uint64_t left = length;
    uint64_t in = offset;
    while (left > 0) {
        if (stop.stop_requested()) {
            LastError = ERROR_CANCELLED;
            return false;
        }
        DWORD got = 0;
        // A range of 10 MiB is asked for in pieces of 4, 4 and 2 MiB.
        const DWORD wanted = left > Piece ? Piece : static_cast<DWORD>(left);
        if (!ReadAt(HandleOf(source.Descriptor()), buffer.get(), wanted, in, got)) {
            LastError = static_cast<int>(GetLastError());
            return false;
        }
        if (got == 0) {
            // The source ended early.
            LastError = 0;
            return false;
        }
        // Append has already recorded the error. Below, the position moves on by what was read and
        // not by what was wanted, so short reads do no harm.
        if (!Append(std::string_view(buffer.get(), got)))
            return false;
        in += got;
        left -= got;
    }
    return true;
}

// Has meaning only after a call that failed. A LastError of 0 is the mark AppendRange leaves when
// the source ran out, for which Windows has no error to describe.
std::string PendingFile::Failure() const
{
    return LastError == 0 ? std::string("the package ends before the item does")
                          : DescribeWindowsError(static_cast<unsigned long>(LastError));
}

// Reads back the last bytes written, or the whole file when it is shorter. With Size 10 and length
// 4 it starts at 6; with Size 3 it starts at 0 and returns 3 bytes.
std::optional<std::string> PendingFile::ReadTail(size_t length) const
{
    const uint64_t start = Size > length ? Size - length : 0;
    std::string bytes(static_cast<size_t>(Size - start), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadAt(HandleOf(Fd), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), start + done, got) ||
            got == 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
}

// Renames inside the folder, replacing a file that already has the target name. On failure the
// source is deleted, so the caller must not count on it afterwards.
bool PendingFile::Publish(const std::string& from, const std::string& to)
{
    const std::wstring source = PathInside(FolderFd, from);
    if (!source.empty() &&
        MoveFileExW(source.c_str(), PathInside(FolderFd, to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    // Saved before the deletion, which may set an error of its own.
    LastError = static_cast<int>(GetLastError());
    DeleteFileW(source.c_str());
    return false;
}

// Publishes the same content under one more name. That name stays even if this PendingFile is
// later dropped without Commit, since only the temporary name is deleted then.
bool PendingFile::AlsoPublishAs(const std::string& name)
{
    if (!IsBareFileName(name)) {
        LastError = ERROR_INVALID_NAME;
        return false;
    }
    const std::wstring target = PathInside(FolderFd, TempName);
    // The link gets a random name first and is then renamed, because a hard link cannot be made
    // over an existing file. Only a clash of the random name is worth another try.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string linkName = RandomTempName();
        const std::wstring link = PathInside(FolderFd, linkName);
        // A second name for the same bytes; a file system without hard
        // links gets a copy.
        if (CreateHardLinkW(link.c_str(), target.c_str(), nullptr) || CopyFileW(target.c_str(), link.c_str(), TRUE))
            return Publish(linkName, name);
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    LastError = static_cast<int>(GetLastError());
    return false;
}

// For a file from CreateNew both names are equal, so there is nothing to move and the call only
// marks the file as one to keep.
bool PendingFile::Commit(unsigned)
{
    // Windows keeps no mode bits: the file has the private folder's
    // permissions, which it was made with.
    Committed = TempName == FinalName || Publish(TempName, FinalName);
    // A failed publish has already removed the temporary file.
    if (!Committed)
        TempName.clear();
    return Committed;
}

// Follows a link at the end of the path, unlike OpenWithoutFollowing. An empty path means the
// current folder.
std::optional<TargetFolder> TargetFolder::Open(const std::string& path)
{
    const int fd = OpenFolderHandle(path.empty() ? std::wstring(L".") : WindowsPath(path), true);
    if (fd < 0)
        return std::nullopt;
    return TargetFolder(fd);
}

std::optional<TargetFolder> TargetFolder::OpenWithoutFollowing(const std::string& path)
{
    std::wstring exact = path.empty() ? std::wstring(L".") : WindowsPath(path);
    // Takes off trailing backslashes but leaves three characters, so "C:\" stays whole: "C:" alone
    // would mean the current folder of that drive.
    while (exact.size() > 3 && exact.back() == L'\\')
        exact.pop_back();
    const int fd = OpenFolderHandle(exact, false);
    if (fd < 0)
        return std::nullopt;
    return TargetFolder(fd);
}

TargetFolder::TargetFolder(TargetFolder&& other) noexcept : Fd(other.Fd)
{
    other.Fd = -1;
}

TargetFolder::~TargetFolder()
{
    if (Fd >= 0)
        _close(Fd);
}

std::optional<PendingFile> TargetFolder::Create(const std::string& name) const
{
    // Checked before anything is written: the final name is not used until Commit, and a bad one
    // would otherwise show only after all the data was in.
    if (!IsBareFileName(name) || name.size() > LongestName())
        return std::nullopt;
    const int folderFd = DuplicateFolder(Fd);
    if (folderFd < 0)
        return std::nullopt;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string tempName = RandomTempName();
        const int fd = CreateFileInside(folderFd, tempName);
        if (fd >= 0)
            return PendingFile(folderFd, fd, std::move(tempName), name);
        // Only a clash with an existing name is tried again with a new one; other errors would
        // repeat.
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    // No PendingFile has taken over the duplicate, so it is closed here.
    _close(folderFd);
    return std::nullopt;
}

// Makes the file under its final name at once and fails when something already lies there, where
// Create would replace it at Commit. Passing the name twice is what tells Commit that no rename is
// needed.
std::optional<PendingFile> TargetFolder::CreateNew(const std::string& name) const
{
    if (!IsBareFileName(name) || name.size() > LongestName())
        return std::nullopt;
    const int folderFd = DuplicateFolder(Fd);
    if (folderFd < 0)
        return std::nullopt;
    const int fd = CreateFileInside(folderFd, name);
    if (fd < 0) {
        _close(folderFd);
        return std::nullopt;
    }
    return PendingFile(folderFd, fd, name, name);
}

std::optional<TargetFolder> TargetFolder::OpenOrMakeFolder(const std::string& name) const
{
    if (!IsBareFileName(name) || name.size() > LongestName())
        return std::nullopt;
    const std::wstring path = PathInside(Fd, name);
    // An existing name is accepted at this point even if it is a file or a link; OpenFolderHandle
    // refuses those next. The private permissions apply only to a folder made by this call.
    if (path.empty() || (!CreateDirectoryW(path.c_str(), PrivateSecurity::Attributes()) &&
                         GetLastError() != ERROR_ALREADY_EXISTS))
        return std::nullopt;
    const int fd = OpenFolderHandle(path, false);
    if (fd < 0)
        return std::nullopt;
    return TargetFolder(fd);
}

std::optional<ReadOnlyFile> TargetFolder::OpenForReading(const std::string& name) const
{
    if (!IsBareFileName(name))
        return std::nullopt;
    const std::wstring path = PathInside(Fd, name);
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, so this fails for one. A link
    // is opened as itself and refused by its attributes below.
    const HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                                     : CreateFileW(path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(file);
        return std::nullopt;
    }
    return ReadOnlyFile::Adopt(DescriptorOwning(file, _O_RDONLY));
}

bool TargetFolder::Remove(const std::string& name) const
{
    if (!IsBareFileName(name))
        return false;
    const std::wstring path = PathInside(Fd, name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A file that is already gone counts as removed.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    // A folder is no file; a link to one is, and goes as a link.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return RemoveTreeAt(path);
}

void TargetFolder::RemoveFiles() const
{
    const std::wstring folder = FolderPathOf(Fd);
    if (!folder.empty())
        RemoveFilesIn(folder);
}

bool TargetFolder::RemoveTree(const std::string& name) const
{
    if (!IsBareFileName(name))
        return false;
    const std::wstring path = PathInside(Fd, name);
    return !path.empty() && RemoveTreeAt(path);
}

void TargetFolder::RemoveSubfolders(const std::vector<std::string>& kept) const
{
    const std::wstring folder = FolderPathOf(Fd);
    if (folder.empty())
        return;
    // The kept names are turned into identities before anything is removed. A name that is not
    // bare, or for which no identity is found, adds nothing to the list.
    std::vector<FolderIdentity> identities;
    for (const std::string& name : kept)
        if (IsBareFileName(name))
            if (const std::optional<FolderIdentity> identity = IdentityOf(folder + L"\\" + Widen(name)))
                identities.push_back(*identity);
    RemoveSubfoldersIn(folder, identities);
}

size_t TargetFolder::LongestName() const
{
    DWORD longest = 0;
    if (GetVolumeInformationByHandleW(HandleOf(Fd), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) &&
        longest > 0)
        return longest;
    // The usual limit for one name on Windows file systems, taken when the volume does not tell
    // its own.
    return 255;
}

std::optional<FileSystemSpace> TargetFolder::Space() const
{
    const std::wstring folder = FolderPathOf(Fd);
    ULARGE_INTEGER available{}, total{};
    // The first figure is what the calling user may still use, which a quota can make smaller than
    // the free space of the volume.
    if (folder.empty() || !GetDiskFreeSpaceExW((folder + L"\\").c_str(), &available, &total, nullptr))
        return std::nullopt;
    return FileSystemSpace{available.QuadPart, total.QuadPart};
}

} // namespace websaver::platform
