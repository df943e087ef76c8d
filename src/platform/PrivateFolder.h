#pragma once

#include <optional>
#include <string>

namespace websaver::platform {

// Makes sure `path` is a folder of our own that nobody else can enter: it is
// created with mode 0700 when missing. A path that is a symlink, not a folder,
// owned by another user or open to group or others is refused (false) and
// left exactly as it is.
bool EnsurePrivateFolder(const std::string& path);

// A new, empty folder with mode 0700 under `parent`, named prefix + random
// characters; its path ends with '/'.
std::optional<std::string> CreateFreshPrivateFolder(const std::string& parent, const std::string& prefix);

} // namespace websaver::platform
