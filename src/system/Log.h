#pragma once

#include <string>
#include <string_view>

// The saver's diagnostics: GLib structured logging under the domain
// "websaver", so that messages reach the journal under a systemd session and
// stderr elsewhere; on Windows, stderr and the debugger's output. Warnings
// are for refused or damaged input and for failures a user would ask about;
// debug messages follow the sequence itself and show only with
// G_MESSAGES_DEBUG=websaver (or all).
namespace websaver::log {

#ifdef _WIN32
// The Windows build formats with mingw's own C99 printf, not the system's.
[[gnu::format(gnu_printf, 1, 2)]] void Warning(const char* format, ...);
[[gnu::format(gnu_printf, 1, 2)]] void Debug(const char* format, ...);
#else
[[gnu::format(printf, 1, 2)]] void Warning(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void Debug(const char* format, ...);
#endif

// An address as it may be logged or shown: a user name and password in it
// ("scheme://user:secret@host/...") are replaced by "***".
std::string MaskAddress(std::string_view address);

} // namespace websaver::log
