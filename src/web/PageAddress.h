#pragma once

#include <string>

namespace websaver {

// A page address names a local file when it holds a Windows drive path
// (":\") or is an absolute Linux path; everything else goes to the network.
inline bool IsLocalPagePath(const std::string& address)
{
    return address.find(":\\") != std::string::npos || address.starts_with('/');
}

} // namespace websaver
