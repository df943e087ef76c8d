// The exit conditions: which input of any saver window ends the saver.

#include "web/WebFullscreenForm.h"

namespace websaver {

bool TWebFullscreenForm::ApplicationEvents1Message(const InputEvent& event)
{
    if (!Services.Window.IsVisible())
        return false;
    const ExitConditions conditions = ExitConditions::From(Services.Process.Setting);
    switch (event.Type) {
    case InputEvent::Kind::KeyDown:
        if (KeyEndsSaver(conditions, event.IsEscape))
            CloseSaver();
        return false;
    case InputEvent::Kind::ScreenSaveRequest:
        return true; // no second screensaver while this one runs
    case InputEvent::Kind::PointerMotion:
        MouseMoveHandling(event);
        return false;
    case InputEvent::Kind::ButtonDown:
        // Left and right only; the middle button and the wheel never end it.
        if ((event.Button == 1 || event.Button == 3) && ButtonEndsSaver(conditions)) {
            CloseSaver();
            return true;
        }
        return false;
    case InputEvent::Kind::Other:
        break;
    }
    return false;
}

void TWebFullscreenForm::MouseMoveHandling(const InputEvent& event)
{
    // Toolkits, the browser engine and window managers send motion events
    // without any motion when windows map or pages load; only a change of
    // position is the user moving the mouse.
    const PointerPosition position{event.RootX, event.RootY};
    if (LastPointer && *LastPointer == position)
        return;
    LastPointer = position;

    if (!MouseMovesCount(ExitConditions::From(Services.Process.Setting)))
        return;
    if (Services.State.Exit.MouseMoveAllowance > 0)
        --Services.State.Exit.MouseMoveAllowance;
    else
        CloseSaver();
}

void TWebFullscreenForm::MouseTimerTimer()
{
    Services.State.Exit.MouseMoveAllowance = 20;
}

void TWebFullscreenForm::CloseSaver()
{
    Services.Window.Close();
    Services.State.Exit.MouseMoveAllowance = 20;
}

} // namespace websaver
