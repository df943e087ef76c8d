#pragma once

#include <string>

namespace websaver {

// A page address names a local file when it holds a Windows drive path
// (":\") or is an absolute Linux path; everything else goes to the network.
inline bool IsLocalPagePath(const std::string& address)
{
    return address.find(":\\") != std::string::npos || address.starts_with('/');
}

// Whether the address leads to a web server that a probe can ask: http and
// https addresses, and addresses without a scheme, which the probe sends to
// http. Local files and the engine's own pages (about:, data:, file: ...)
// have no server behind them.
bool IsWebAddress(const std::string& address);

// The address the page cache knows a page by, in this order: a local path is
// left alone, so is an address without a dot; an address without ":/" gets
// "http://" in front, and one whose "://" is followed by no "/" gets a "/"
// at its end.
std::string NormalizeUrl(const std::string& address);

// Whether a user name or password is written into the address.
bool HasCredentials(const std::string& address);

} // namespace websaver
