#pragma once

#include "system/Timer.h"

namespace websaver::platform {

// Timers on the GLib main loop (g_timeout_add), ticking on the thread that
// runs the loop.
class GLibTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) override;
};

} // namespace websaver::platform
