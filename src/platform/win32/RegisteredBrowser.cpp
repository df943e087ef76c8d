/*
 * Looks up the command registered for http, puts the address into it and starts the result as a
 * new process. The address is made quotable before it is placed, so it remains a single argument
 * wherever the command wants it.
 */
#include "platform/win32/RegisteredBrowser.h"

#include "platform/win32/WideText.h"
#include "system/Log.h"

#include <windows.h>
#include <shlwapi.h>

namespace websaver::platform {

namespace {

// The command the user's browser is registered with for http addresses,
// as in "C:\...\browser.exe" -- "%1".
std::wstring RegisteredBrowserCommand()
{
    // With no buffer, success is S_FALSE and `length` receives the size needed, closing zero
    // included.
    DWORD length = 0;
    if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L"http", L"open", nullptr, &length) != S_FALSE ||
        length == 0)
        return {};
    std::wstring command(length, L'\0');
    if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L"http", L"open", command.data(), &length) != S_OK)
        return {};
    // Cuts off the closing zero, which would otherwise end up in the middle of the command line
    // built from this.
    command.resize(wcslen(command.c_str()));
    return command;
}

// The address as one argument, quoted or not, that cannot end its quotes nor
// add arguments of its own: a '"' or a blank in it is percent-encoded, as it
// would be in any URL, and control characters are dropped.
std::wstring QuotableAddress(const std::wstring& address)
{
    std::wstring safe;
    for (const wchar_t c : address) {
        if (c == L'"')
            safe += L"%22";
        else if (c == L' ')
            safe += L"%20";
        else if (c > 32 && c != 127)
            safe += c;
    }
    return safe;
}

} // namespace

// With the command "b.exe" -- "%1" and the address a b, the result is "b.exe" -- "a%20b".
std::wstring BrowserCommandLine(const std::wstring& command, const std::wstring& address)
{
    const std::wstring quotable = QuotableAddress(address);
    std::wstring result;
    bool placed = false;
    for (size_t i = 0; i < command.size(); ++i) {
        // Ordinary characters are copied, and so is a '%' at the very end, which has no letter
        // after it.
        if (command[i] != L'%' || i + 1 >= command.size()) {
            result += command[i];
            continue;
        }
        // Steps over the letter as well, so %2 vanishes whole while %% leaves one '%'.
        const wchar_t next = command[++i];
        if (next == L'1' || next == L'l' || next == L'L') {
            result += quotable;
            placed = true;
        } else if (next == L'%') {
            result += L'%';
        }
    }
    if (!placed)
        result += L" \"" + quotable + L"\"";
    return result;
}

bool OpenInRegisteredBrowser(const std::string& address)
{
    const std::wstring command = RegisteredBrowserCommand();
    if (command.empty()) {
        log::Warning("no web browser is registered for http addresses; %s is not opened",
                     log::MaskAddress(address).c_str());
        return false;
    }
    // Not const, because CreateProcessW may write into the command line it is given.
    std::wstring line = BrowserCommandLine(command, Widen(address));
    log::Debug("the web browser is started as %s", log::MaskAddress(Narrow(line)).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        log::Warning("the web browser (%s) cannot be started: %s", Narrow(command).c_str(),
                     DescribeWindowsError(GetLastError()).c_str());
        return false;
    }
    // Closing the handles does not end the browser; it only gives up this process's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::string FileAddressOf(const std::string& path)
{
    // One character can become three when percent-encoded, hence 260 * 3 + 16 = 796 characters. If
    // the conversion fails, the address is empty.
    std::wstring address(MAX_PATH * 3 + 16, L'\0');
    DWORD length = static_cast<DWORD>(address.size());
    if (UrlCreateFromPathW(WindowsPath(path).c_str(), address.data(), &length, 0) != S_OK)
        return {};
    address.resize(wcslen(address.c_str()));
    return Narrow(address);
}

} // namespace websaver::platform
