/*
 * Decides from the saver's exit settings whether a key, a button press or mouse moves may end it.
 */
#include "web/ExitConditions.h"

namespace websaver {

ExitConditions ExitConditions::From(const TSaverSetting& setting)
{
    return ExitConditions{setting.MouseMove, setting.MousePress, setting.KeyboardPress, setting.ShowCursor,
                          setting.OnlyEscKeyExit};
}

bool NoExitConditionSet(const ExitConditions& c)
{
    return !c.MouseMove && !c.MousePress && !c.KeyboardPress && !c.OnlyEscKeyExit;
}

bool KeyEndsSaver(const ExitConditions& c, bool isEscape)
{
    // Tested first, because ShowCursor or KeyboardPress would otherwise let other keys end the
    // saver too.
    if (c.OnlyEscKeyExit)
        return isEscape;
    // A saver must always be escapable: with every switch off, keys still end it.
    return c.ShowCursor || c.KeyboardPress || NoExitConditionSet(c);
}

bool ButtonEndsSaver(const ExitConditions& c)
{
    // A shown cursor rules out button presses even with MousePress set.
    return !c.ShowCursor && !c.OnlyEscKeyExit && c.MousePress;
}

bool MouseMovesCount(const ExitConditions& c)
{
    return !c.ShowCursor && !c.OnlyEscKeyExit && c.MouseMove;
}

} // namespace websaver
