#pragma once

#include "startup/SaverSetting.h"

namespace websaver {

// The exit-condition settings as the input tests read them.
struct ExitConditions {
    bool MouseMove = false;
    bool MousePress = true;
    bool KeyboardPress = true;
    bool ShowCursor = false;
    bool OnlyEscKeyExit = false;

    static ExitConditions From(const TSaverSetting& setting);
};

// None of the four input switches is set; ShowCursor does not count.
bool NoExitConditionSet(const ExitConditions& conditions);
// Whether a key press ends the saver.
bool KeyEndsSaver(const ExitConditions& conditions, bool isEscape);
// Whether a left or right button press ends the saver.
bool ButtonEndsSaver(const ExitConditions& conditions);
// Whether mouse moves count at all (they end the saver once the allowance is
// used up).
bool MouseMovesCount(const ExitConditions& conditions);

} // namespace websaver
