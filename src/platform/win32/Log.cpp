#include "system/Log.h"

#include "platform/win32/WideText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

// The saver's messages on Windows go to its standard error, where a program
// that started it reads them, and to the debugger's output, where a saver
// that Windows started can still be followed (DebugView and the like).
// Debug messages show when G_MESSAGES_DEBUG names "websaver" or "all", as on
// Linux.
namespace websaver::log {

namespace {

bool DebugWanted()
{
    static const bool wanted = [] {
        const char* value = std::getenv("G_MESSAGES_DEBUG");
        const std::string domains = value ? value : "";
        return domains.find("websaver") != std::string::npos || domains.find("all") != std::string::npos;
    }();
    return wanted;
}

void Write(const char* level, const char* format, va_list arguments)
{
    va_list counting;
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length < 0)
        return;
    std::string message(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, arguments);
    message.pop_back();
    const std::string line = std::string("websaver-") + level + ": " + message + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    OutputDebugStringW(platform::Widen(line).c_str());
}

} // namespace

void Warning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write("WARNING", format, arguments);
    va_end(arguments);
}

void Debug(const char* format, ...)
{
    if (!DebugWanted())
        return;
    va_list arguments;
    va_start(arguments, format);
    Write("DEBUG", format, arguments);
    va_end(arguments);
}

} // namespace websaver::log
