#include "system/Log.h"

// Masking is the same on every system; only writing the log is the
// platform's.
namespace websaver::log {

std::string MaskAddress(std::string_view address)
{
    const size_t scheme = address.find("://");
    const size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t authorityEnd = address.find_first_of("/?#", authorityStart);
    const std::string_view authority = address.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(address);
    std::string masked(address.substr(0, authorityStart));
    masked += "***@";
    masked += address.substr(authorityStart + at + 1);
    return masked;
}

} // namespace websaver::log
