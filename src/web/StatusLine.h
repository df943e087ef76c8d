#pragma once

#include <string>

namespace websaver {

// What a web window's status line shows for a page's status or title text:
// one blank, then the text, with any user name and password of a link
// masked.
std::string StatusLineText(const std::string& text);

} // namespace websaver
