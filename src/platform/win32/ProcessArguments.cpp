/*
 * Splits the process's command line by Windows' own quoting rules and converts each argument after
 * the first; a failed split gives an empty list.
 */
#include "platform/win32/ProcessArguments.h"

#include "platform/win32/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace websaver::platform {

std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i)
        result.push_back(Narrow(arguments[i]));
    LocalFree(arguments);
    return result;
}

} // namespace websaver::platform
