#include "system/UserFolders.h"

#include "platform/win32/PrivateSecurity.h"
#include "platform/win32/WideText.h"

#include <shlobj.h>
#include <windows.h>

// The user's folders as Windows knows them. The browser engine's folders are
// WebKitGTK's: the WebBrowser control keeps its own data, and the page cache
// is not part of the Windows build yet, so Windows defines none of them.
namespace websaver::platform {

namespace {

// Like every folder value, ending with '/'.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder.empty() ? folder : folder + '/';
}

std::string KnownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        folder = Narrow(path);
    CoTaskMemFree(path);
    return WithSlash(folder);
}

} // namespace

std::string UserFolders::Home()
{
    return KnownFolder(FOLDERID_Profile);
}

// Windows has none: the single-instance guard is a named mutex.
std::string UserFolders::RuntimeDir()
{
    return {};
}

std::string UserFolders::ConfigHome()
{
    return KnownFolder(FOLDERID_RoamingAppData);
}

std::string UserFolders::CacheHome()
{
    return KnownFolder(FOLDERID_LocalAppData);
}

std::string UserFolders::DataHome()
{
    return KnownFolder(FOLDERID_LocalAppData);
}

std::string UserFolders::TempDir()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return length > 0 && length <= MAX_PATH ? WithSlash(Narrow(std::wstring_view(path, length))) : std::string();
}

unsigned UserFolders::UserId()
{
    return PrivateSecurity::UserRid();
}

std::string UserFolders::LastPageFolder()
{
    return CacheHome() + "websaver/last-page/";
}

} // namespace websaver::platform
