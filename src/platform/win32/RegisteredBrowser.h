#pragma once

#include <string>

namespace websaver::platform {

// Opens a web address, or a local file as a page, in the web browser that
// the user registered for http, started directly with the address as its
// argument: never through the shell's file associations, so a packaged
// file of any type opens as a page and never starts the program its type
// would. Returns false (and logs why) when no browser is registered or it
// cannot be started.
bool OpenInRegisteredBrowser(const std::string& address);

// A local path as the file:// address a browser opens.
std::string FileAddressOf(const std::string& path);

} // namespace websaver::platform
