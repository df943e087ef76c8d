#pragma once

#include <optional>
#include <string>

namespace websaver::platform {

// What a folder that should be private turned out to be.
enum class FolderTrust {
    Private,      // a folder of our own that nobody else can enter
    CannotCreate, // missing, and it could not be made
    Symlink,
    NotAFolder,
    NotOurs,      // owned by another user
    OpenToOthers, // group or others may enter it
};

// Makes sure `path` is a folder of our own that nobody else can enter: it is
// created with mode 0700 when missing. Anything else is refused and left
// exactly as it is; the result says which rule refused it.
FolderTrust EnsurePrivateFolder(const std::string& path);

// The rule a refused folder broke, for a log line ("" for Private).
const char* DescribeFolderTrust(FolderTrust trust);

// A new, empty folder with mode 0700 under `parent`, named prefix + random
// characters; its path ends with '/'.
std::optional<std::string> CreateFreshPrivateFolder(const std::string& parent, const std::string& prefix);

} // namespace websaver::platform
