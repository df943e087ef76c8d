#pragma once

#include "system/Timer.h"

#include <cstdint>

namespace websaver::platform {

// Timers on the GLib main loop (g_timeout_add), ticking on the thread that
// runs the loop.
class GLibTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) override;
};

// Milliseconds on the clock the main loop's timers run on, which never goes
// back: what replaces a timer is counted on the same clock.
int64_t MainLoopMilliseconds();

} // namespace websaver::platform
