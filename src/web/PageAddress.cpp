#include "web/PageAddress.h"

#include "startup/IniFile.h"
#include "system/Log.h"

#include <cctype>

namespace websaver {

bool IsWebAddress(const std::string& address)
{
    if (IsLocalPagePath(address))
        return false;
    // A scheme is letters (and digits, '+', '-', '.') before the first ':'.
    // "host:8080/" names a port, not a scheme: a port is all digits.
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return true;
    const std::string scheme = AsciiLower(address.substr(0, colon));
    const bool schemeLike = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                            scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") == std::string::npos;
    const bool portFollows = colon + 1 < address.size() && std::isdigit(static_cast<unsigned char>(address[colon + 1]));
    if (!schemeLike || portFollows)
        return true;
    return scheme == "http" || scheme == "https";
}

std::string NormalizeUrl(const std::string& address)
{
    if (IsLocalPagePath(address) || address.find('.') == std::string::npos)
        return address;
    std::string normalized = address;
    if (normalized.find(":/") == std::string::npos)
        normalized = "http://" + normalized;
    const size_t scheme = normalized.find("://");
    if (scheme != std::string::npos && normalized.find('/', scheme + 3) == std::string::npos)
        normalized += '/';
    return normalized;
}

bool HasCredentials(const std::string& address)
{
    return log::MaskAddress(address) != address;
}

} // namespace websaver
