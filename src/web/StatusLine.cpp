#include "web/StatusLine.h"

#include "system/Log.h"

namespace websaver {

std::string StatusLineText(const std::string& text)
{
    // A link may carry a user name and password: the line never shows them.
    const bool address = text.find("://") != std::string::npos;
    return " " + (address ? log::MaskAddress(text) : text);
}

} // namespace websaver
