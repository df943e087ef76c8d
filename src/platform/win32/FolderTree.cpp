/*
 * Deletes folder trees, or parts of them, without following links out of the tree. The removers
 * share EntriesOf for listing and RemoveEntry for deleting, and IsFolder decides whether to
 * descend or to remove an entry as it is. Deadlines are absolute values of GetTickCount64, handed
 * down unchanged through the recursion, so a whole tree shares one time limit.
 */
#include "platform/win32/FolderTree.h"

#include <algorithm>

#include <windows.h>

namespace websaver::platform {

namespace {

struct Entry {
    std::wstring Name;
    DWORD Attributes;
};

// The list is complete and the search closed before the caller deletes anything, so removals do
// not disturb the enumeration and no open search handle holds the folder. A folder that cannot be
// listed gives an empty list.
std::vector<Entry> EntriesOf(const std::wstring& folder)
{
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

bool IsLink(DWORD attributes)
{
    return attributes & FILE_ATTRIBUTE_REPARSE_POINT;
}

// A link to a folder carries the directory attribute as well; leaving it out here is what keeps
// the recursion inside the tree.
bool IsFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(attributes);
}

// A file or a link, never what it points to: a link to a folder is itself
// an (empty) folder entry, removed as one.
bool RemoveEntry(const std::wstring& path, DWORD attributes)
{
    // Windows refuses to delete a read-only file, so the attribute is taken off first.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    const bool removed =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    // An entry that has already gone counts as removed.
    return removed || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

// Zero means no time limit.
bool PastDeadline(uint64_t deadlineMs)
{
    return deadlineMs != 0 && GetTickCount64() >= deadlineMs;
}

} // namespace

// True means that nothing is left at the path, also when nothing was there to begin with. When the
// deadline passes between entries, the tree stays partly deleted and the result is false.
bool RemoveTreeAt(const std::wstring& path, uint64_t deadlineMs)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    if (IsFolder(attributes)) {
        for (const Entry& entry : EntriesOf(path)) {
            if (PastDeadline(deadlineMs))
                return false;
            const std::wstring inside = path + L"\\" + entry.Name;
            // Results for single entries are not collected: whatever remains inside makes the
            // final removal of this folder fail, and that failure is what the caller sees.
            if (IsFolder(entry.Attributes))
                RemoveTreeAt(inside, deadlineMs);
            else
                RemoveEntry(inside, entry.Attributes);
        }
    }
    return RemoveEntry(path, attributes);
}

void RemoveFilesIn(const std::wstring& folder)
{
    for (const Entry& entry : EntriesOf(folder))
        if (!IsFolder(entry.Attributes))
            RemoveEntry(folder + L"\\" + entry.Name, entry.Attributes);
}

std::optional<FolderIdentity> IdentityOf(const std::wstring& path)
{
    // Backup semantics are needed to open a folder at all, and the reparse flag makes a link
    // answer for itself instead of its destination.
    const HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(folder, &information);
    CloseHandle(folder);
    if (!known)
        return std::nullopt;
    // The two halves of the file index join into one number: high 1 and low 2 give 4294967298. The
    // index is unique only within a volume, hence the serial number beside it.
    return FolderIdentity{information.dwVolumeSerialNumber,
                          (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

void RemoveSubfoldersIn(const std::wstring& folder, const std::vector<FolderIdentity>& kept, uint64_t deadlineMs)
{
    for (const Entry& entry : EntriesOf(folder)) {
        if (PastDeadline(deadlineMs))
            return;
        if (!IsFolder(entry.Attributes))
            continue;
        const std::wstring inside = folder + L"\\" + entry.Name;
        const std::optional<FolderIdentity> identity = IdentityOf(inside);
        // Kept folders are matched by identity, not by name, so a folder recorded under another
        // spelling, such as its short name, is still recognised.
        if (identity && std::find(kept.begin(), kept.end(), *identity) != kept.end())
            continue;
        RemoveTreeAt(inside, deadlineMs);
    }
}

} // namespace websaver::platform
