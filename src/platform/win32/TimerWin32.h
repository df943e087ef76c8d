#pragma once

#include "system/Timer.h"

#include <windows.h>

namespace websaver::platform {

// Timers on the message loop of the thread that makes them: one hidden
// message window receives every timer's WM_TIMER, with the timer itself as
// its id. The factory outlives its timers.
class TimerFactoryWin32 final : public TimerFactory {
public:
    TimerFactoryWin32();
    ~TimerFactoryWin32() override;
    TimerFactoryWin32(const TimerFactoryWin32&) = delete;
    TimerFactoryWin32& operator=(const TimerFactoryWin32&) = delete;

    std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) override;

private:
    HWND Window = nullptr;
};

// Milliseconds on a clock that never goes back (the time since Windows
// started).
int64_t MonotonicMilliseconds();

} // namespace websaver::platform
