/*
 * Asks Windows for two machine folders and returns each as narrow text with a closing '/', or
 * empty on failure.
 */
#include "platform/win32/SystemFolders.h"

#include "platform/win32/WideText.h"

#include <shlobj.h>
#include <windows.h>

namespace websaver::platform {

std::string SystemFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return {};
    return Narrow(std::wstring_view(path, length)) + '/';
}

std::string ProgramsFolder()
{
    wchar_t* path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path) == S_OK)
        folder = Narrow(path) + '/';
    // The buffer has to be freed whether or not the call succeeded; a null pointer is accepted.
    CoTaskMemFree(path);
    return folder;
}

} // namespace websaver::platform
