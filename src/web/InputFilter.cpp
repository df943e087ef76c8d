#include "web/InputFilter.h"

#include "web/ExitConditions.h"

#include <cstdint>
#include <utility>

namespace websaver {

namespace {

constexpr int64_t AllowanceRefillMs = 3000;

} // namespace

InputFilter::InputFilter(InputFilterServices services)
    : Services(std::move(services)), NextRefillMs(Services.MonotonicMs() + AllowanceRefillMs)
{
}

bool InputFilter::ApplicationEvents1Message(const InputEvent& event)
{
    if (!Services.Window.IsVisible())
        return false;
    const ExitConditions conditions = ExitConditions::From(Services.Setting);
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

void InputFilter::MouseMoveHandling(const InputEvent& event)
{
    // Toolkits, the browser engine and window managers send motion events
    // without any motion when windows map or pages load; only a change of
    // position is the user moving the mouse.
    const PointerPosition position{event.RootX, event.RootY};
    if (LastPointer && *LastPointer == position)
        return;
    LastPointer = position;

    if (!MouseMovesCount(ExitConditions::From(Services.Setting)))
        return;
    MouseTimerTimer();
    if (Services.State.MouseMoveAllowance > 0)
        --Services.State.MouseMoveAllowance;
    else
        CloseSaver();
}

void InputFilter::MouseTimerTimer()
{
    const int64_t now = Services.MonotonicMs();
    if (now < NextRefillMs)
        return;
    RefillAllowance();
    // However many grid points have passed, the next refill is at the first
    // one still to come.
    NextRefillMs += ((now - NextRefillMs) / AllowanceRefillMs + 1) * AllowanceRefillMs;
}

void InputFilter::CloseSaver()
{
    Services.Window.Close();
    RefillAllowance();
}

void InputFilter::RememberPointer()
{
    LastPointer = Services.Desk.Pointer();
}

void InputFilter::RefillAllowance()
{
    Services.State.MouseMoveAllowance = FullMouseMoveAllowance;
}

} // namespace websaver
