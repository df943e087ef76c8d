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
    DWORD length = 0;
    if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L"http", L"open", nullptr, &length) != S_FALSE ||
        length == 0)
        return {};
    std::wstring command(length, L'\0');
    if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L"http", L"open", command.data(), &length) != S_OK)
        return {};
    command.resize(wcslen(command.c_str()));
    return command;
}

// The address as one argument that cannot end its quotes nor add arguments
// of its own: a '"' in it is percent-encoded, as it would be in any URL.
std::wstring QuotableAddress(const std::wstring& address)
{
    std::wstring safe;
    for (const wchar_t c : address) {
        if (c == L'"')
            safe += L"%22";
        else if (c >= 32)
            safe += c;
    }
    return safe;
}

// The registered command with the address put where it names one (%1 or
// %L), its other placeholders removed; an address it does not place is
// added at the end.
std::wstring CommandFor(const std::wstring& command, const std::wstring& address)
{
    std::wstring result;
    bool placed = false;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] != L'%' || i + 1 >= command.size()) {
            result += command[i];
            continue;
        }
        const wchar_t next = command[++i];
        if (next == L'1' || next == L'l' || next == L'L') {
            result += address;
            placed = true;
        } else if (next == L'%') {
            result += L'%';
        }
    }
    if (!placed)
        result += L" \"" + address + L"\"";
    return result;
}

} // namespace

bool OpenInRegisteredBrowser(const std::string& address)
{
    const std::wstring command = RegisteredBrowserCommand();
    if (command.empty()) {
        log::Warning("no web browser is registered for http addresses; %s is not opened",
                     log::MaskAddress(address).c_str());
        return false;
    }
    std::wstring line = CommandFor(command, QuotableAddress(Widen(address)));
    log::Debug("the web browser is started as %s", log::MaskAddress(Narrow(line)).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        log::Warning("the web browser (%s) cannot be started: %s", Narrow(command).c_str(),
                     DescribeWindowsError(GetLastError()).c_str());
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::string FileAddressOf(const std::string& path)
{
    std::wstring address(MAX_PATH * 3 + 16, L'\0');
    DWORD length = static_cast<DWORD>(address.size());
    if (UrlCreateFromPathW(WindowsPath(path).c_str(), address.data(), &length, 0) != S_OK)
        return {};
    address.resize(wcslen(address.c_str()));
    return Narrow(address);
}

} // namespace websaver::platform
