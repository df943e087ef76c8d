#pragma once

#include <string>
#include <string_view>

namespace websaver::platform {

// The saver's texts and paths are UTF-8; Windows' own calls take UTF-16.
// Text that is not valid UTF-8 (a settings file written in the system's
// 8-bit code page) is read in that code page instead.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// A path for Windows' calls: '/' becomes '\', which some of them (the
// library loader, the browser control) require.
std::wstring WindowsPath(std::string_view path);

// The text of a Windows error code, for a log line.
std::string DescribeWindowsError(unsigned long code);

} // namespace websaver::platform
