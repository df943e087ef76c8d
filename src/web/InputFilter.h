#pragma once

#include "startup/SaverSetting.h"
#include "system/InputEvent.h"
#include "system/WebWindowHost.h"
#include "web/WebState.h"

#include <optional>

namespace websaver {

// What the exit conditions work with.
struct InputFilterServices {
    const TSaverSetting& Setting;
    ExitConditionState& State;
    WebWindowHost& Window;
    Desktop& Desk;
};

// The exit conditions: which input of any saver window ends the saver.
class InputFilter {
public:
    explicit InputFilter(InputFilterServices services);

    // Sees an event before any saver window does; true keeps it from them.
    bool ApplicationEvents1Message(const InputEvent& event);
    // The mouse moves tolerated are counted afresh every period.
    void MouseTimerTimer();
    void CloseSaver();

    // Only moves away from where the pointer is now count.
    void RememberPointer();
    void RefillAllowance();

private:
    void MouseMoveHandling(const InputEvent& event);

    InputFilterServices Services;
    std::optional<PointerPosition> LastPointer;
};

} // namespace websaver
