#include "startup/CommandLine.h"

#include <charconv>

namespace websaver {

int32_t DecimalOrZero(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return (ec == std::errc() && ptr == end) ? value : 0;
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
