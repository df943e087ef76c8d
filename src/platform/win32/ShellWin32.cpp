/*
 * Opens web addresses and local pages in the registered browser; a path that gives no file address
 * opens nothing.
 */
#include "platform/win32/ShellWin32.h"

#include "platform/win32/RegisteredBrowser.h"

namespace websaver::platform {

void ShellWin32::OpenWebAddress(const std::string& address)
{
    OpenInRegisteredBrowser(address);
}

void ShellWin32::OpenLocalPageInBrowser(const std::string& path)
{
    const std::string address = FileAddressOf(path);
    if (!address.empty())
        OpenInRegisteredBrowser(address);
}

} // namespace websaver::platform
