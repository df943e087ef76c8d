#pragma once

#include <string_view>

namespace websaver {

// Calls `visit` with each line of `text`. A line ends at LF, CR LF or CR:
// text files come from Windows and Linux alike, and a CR left at the end of
// a line would corrupt every value in it.
template <typename Visitor>
void ForEachLine(std::string_view text, Visitor&& visit)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        visit(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    }
}

// The first line end of `text` ("\r\n", "\n" or "\r"), or `fallback` when it
// has none.
inline std::string_view FirstLineEnd(std::string_view text, std::string_view fallback)
{
    const size_t found = text.find_first_of("\r\n");
    if (found == std::string_view::npos)
        return fallback;
    if (text[found] == '\r' && found + 1 < text.size() && text[found + 1] == '\n')
        return "\r\n";
    return text.substr(found, 1);
}

} // namespace websaver
