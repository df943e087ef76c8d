/*
 * Turns the argument list into a run mode, a host window, a saver file or a sign-in request. The
 * Read functions each look for their own word in first place and report trouble in an Error text,
 * while ParseCommandLine accepts any input and looks only at the second character of the first
 * argument. It would therefore take "-root" or "--sign-in" for an unknown switch and run, so the
 * special forms have to be looked for before it.
 */
#include "startup/CommandLine.h"

#include <charconv>

namespace websaver {

int32_t DecimalOrZero(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts a minus sign but no plus sign or leading blank. "12ab" stops at the a,
    // short of the end, and so gives 0, as does a number outside 32 bits.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return (ec == std::errc() && ptr == end) ? value : 0;
}

std::optional<uint32_t> ReadWindowId(const std::string& text)
{
    // from_chars does not accept a prefix in base 16, so it is skipped here. A bare "0x" is too
    // short to count as hex; read as decimal it stops at the x and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (begin == end || ec != std::errc() || ptr != end || value == 0)
        return std::nullopt;
    return value;
}

HostWindowRequest ReadHostWindowRequest(const std::vector<std::string>& arguments, const char* xscreensaverWindow)
{
    HostWindowRequest request;
    if (arguments.empty())
        return request;
    const std::string& first = arguments[0];
    if (first == "-root" || first == "--root") {
        request.Requested = true;
        // An empty variable counts as unset and leaves Window at 0, the root window.
        if (xscreensaverWindow && *xscreensaverWindow) {
            const std::optional<uint32_t> window = ReadWindowId(xscreensaverWindow);
            if (window)
                request.Window = *window;
            else
                request.Error = std::string("XSCREENSAVER_WINDOW \"") + xscreensaverWindow + "\" is not a window id";
        }
    } else if (first == "-window-id" || first == "--window-id") {
        request.Requested = true;
        const std::optional<uint32_t> window = arguments.size() > 1 ? ReadWindowId(arguments[1]) : std::nullopt;
        if (window)
            request.Window = *window;
        else if (arguments.size() > 1)
            request.Error = "\"" + arguments[1] + "\" is not a window id (decimal, or hex after 0x)";
        else
            request.Error = first + " needs a window id";
    }
    return request;
}

SaverFileRequest ReadSaverFileRequest(const std::vector<std::string>& arguments)
{
    SaverFileRequest request;
    if (arguments.empty() || arguments[0] != "--saver") {
        request.Arguments = arguments;
        return request;
    }
    if (arguments.size() < 2 || arguments[1].empty()) {
        request.Error = "--saver needs the path of a saver file";
        return request;
    }
    request.File = arguments[1];
    // "--saver a.scr /p 12" leaves "/p" and "12". With nothing after the file the list is empty,
    // which ParseCommandLine turns into RunModeConfigure.
    request.Arguments.assign(arguments.begin() + 2, arguments.end());
    return request;
}

SignInRequest ReadSignInRequest(const std::vector<std::string>& arguments)
{
    SignInRequest request;
    if (arguments.empty() || arguments[0] != "--sign-in")
        return request;
    request.Requested = true;
    if (arguments.size() > 2)
        request.Error = "--sign-in takes one web address at most";
    else if (arguments.size() == 2)
        request.Address = arguments[1];
    return request;
}

void UseHostWindow(StartupState& state, uint32_t window)
{
    state.RunMode = RunModeRun;
    // Ids from 0x80000000 up become negative here; a cast back to uint32_t restores them.
    state.ParentWindowHandle = static_cast<int32_t>(window);
}

void ParseCommandLine(const std::vector<std::string>& arguments, StartupState& state,
                      const std::function<uint64_t()>& activeWindow)
{
    if (arguments.empty()) {
        state.RunMode = RunModeConfigure;
        return;
    }
    // The first character is the switch character, whatever it is.
    std::string first = arguments[0];
    // "/c:1234" counts as C, its tail ignored. "/p:1234" alone has no second argument, so it
    // configures instead of previewing.
    const char mode = first.size() > 1 ? first[1] : '\0';
    const char upper = (mode >= 'a' && mode <= 'z') ? static_cast<char>(mode - 'a' + 'A') : mode;
    const bool hasSecond = arguments.size() > 1;

    switch (upper) {
    case 'C':
        state.RunMode = RunModeConfigureSwitch;
        break;
    case 'P':
    case 'A':
        if (hasSecond) {
            state.RunMode = upper == 'P' ? RunModePreview : RunModePassword;
            // An unreadable handle becomes 0 but the mode stays.
            state.ParentWindowHandle = DecimalOrZero(arguments[1]);
        } else {
            state.RunMode = RunModeConfigure;
        }
        break;
    default:
        // A one-character argument leaves nothing after the switch character;
        // it runs the saver like any other unknown switch.
        state.RunMode = RunModeRun;
        state.ReturnWindow = activeWindow ? activeWindow() : 0;
        break;
    }
}

} // namespace websaver
