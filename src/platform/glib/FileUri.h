#pragma once

#include <string>

namespace websaver::platform {

// The file:// URI of an absolute path; anything else (an address, a Windows
// drive path) comes back unchanged.
std::string FileUriOf(const std::string& path);

} // namespace websaver::platform
