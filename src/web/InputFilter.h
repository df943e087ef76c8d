#pragma once

#include "startup/SaverSetting.h"
#include "system/InputEvent.h"
#include "system/WebWindowHost.h"
#include "web/WebState.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace websaver {

// What the exit conditions work with.
struct InputFilterServices {
    const TSaverSetting& Setting;
    ExitConditionState& State;
    WebWindowHost& Window;
    Desktop& Desk;
    // Milliseconds on a clock that never goes back.
    std::function<int64_t()> MonotonicMs;
};

// The exit conditions: which input of any saver window ends the saver.
// The mouse moves tolerated are counted afresh at every point of a fixed
// grid of refill periods that starts when the filter is made.
class InputFilter {
public:
    explicit InputFilter(InputFilterServices services);

    // Sees an event before any saver window does; true keeps it from them.
    bool ApplicationEvents1Message(const InputEvent& event);
    void CloseSaver();

    // Only moves away from where the pointer is now count.
    void RememberPointer();
    void RefillAllowance();

private:
    void MouseMoveHandling(const InputEvent& event);
    // The refill a timer would have made at the grid points passed since
    // the last look, made when a move needs it, so that nothing wakes the
    // saver while the pointer rests.
    void MouseTimerTimer();

    InputFilterServices Services;
    std::optional<PointerPosition> LastPointer;
    int64_t NextRefillMs;
};

} // namespace websaver
