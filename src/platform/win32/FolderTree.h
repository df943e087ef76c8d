#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace websaver::platform {

// Removing what a folder holds without ever following a link: a symbolic
// link or junction is removed as the link it is, and what it points to stays.
// Paths are Windows' own (UTF-16, '\'). A read-only file is made writable
// first, so that it can go.

// Removes `path`: a file, a link, or a folder with all it holds. True when
// nothing is left there. With a `deadlineMs` (on GetTickCount64's clock) it
// stops once that time has passed, leaving the rest.
bool RemoveTreeAt(const std::wstring& path, uint64_t deadlineMs = 0);

// Removes every file and link directly inside `folder`; subfolders stay.
void RemoveFilesIn(const std::wstring& folder);

// What tells one folder from every other, wherever it is reached from.
struct FolderIdentity {
    unsigned long Volume = 0;
    uint64_t Index = 0;
    bool operator==(const FolderIdentity&) const = default;
};
std::optional<FolderIdentity> IdentityOf(const std::wstring& path);

// Removes every subfolder of `folder` (never a link to one) with all it
// holds, except the folders in `kept`.
void RemoveSubfoldersIn(const std::wstring& folder, const std::vector<FolderIdentity>& kept,
                        uint64_t deadlineMs = 0);

} // namespace websaver::platform
