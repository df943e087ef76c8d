/*
 * Creates folders with the access list that PrivateSecurity builds, and judges a folder that
 * already exists by its attributes, its owner and its access list. One function works on a fixed
 * path, the other makes a new folder under a random name.
 */
#include "system/PrivateFolder.h"

#include "platform/win32/PrivateSecurity.h"
#include "platform/win32/WideText.h"

#include <random>

#include <windows.h>

namespace websaver::platform {

FolderTrust EnsurePrivateFolder(const std::string& folder)
{
    std::wstring path = WindowsPath(folder);
    // "C:\a\" becomes "C:\a", but the three characters of "C:\" stay: "C:" alone would mean the
    // drive's current folder.
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    if (!CreateDirectoryW(path.c_str(), PrivateSecurity::Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS)
        return FolderTrust::CannotCreate;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FolderTrust::CannotCreate;
    // Tested before the directory flag, because a junction carries both. The attributes read are
    // the link's own, not its target's.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FolderTrust::Symlink;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FolderTrust::NotAFolder;
    switch (PrivateSecurity::Inspect(path)) {
    case PrivateSecurity::Check::Private:
        return FolderTrust::Private;
    case PrivateSecurity::Check::NotOurs:
        return FolderTrust::NotOurs;
    case PrivateSecurity::Check::CannotRead:
    case PrivateSecurity::Check::OpenToOthers:
        break;
    }
    return FolderTrust::OpenToOthers;
}

std::optional<std::string> CreateFreshPrivateFolder(const std::string& parent, const std::string& prefix)
{
    static std::mt19937 generator{std::random_device{}()};
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string folder = parent;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string path = folder + prefix;
        // The array's closing zero is left out, so the index runs from 0 to 35.
        for (int i = 0; i < 6; ++i)
            path += Letters[generator() % (sizeof Letters - 1)];
        if (CreateDirectoryW(WindowsPath(path).c_str(), PrivateSecurity::Attributes()))
            return path + '/';
        // Only a name already taken is worth another attempt; other errors end the search at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace websaver::platform
