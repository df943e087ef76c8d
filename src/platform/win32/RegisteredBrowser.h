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

// The command line that starts the browser registered with `command` (as in
// "C:\...\browser.exe" -- "%1") for `address`: the address goes where the
// command names one (%1 or %L), else at the end in quotes, as one argument
// whatever it holds (a '"' or a blank in it is percent-encoded, control
// characters are dropped); the command's other placeholders are removed.
std::wstring BrowserCommandLine(const std::wstring& command, const std::wstring& address);

} // namespace websaver::platform
