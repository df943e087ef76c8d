#pragma once

#include <functional>
#include <memory>

namespace websaver {

// A repeating timer on the main loop.
class Timer {
public:
    virtual ~Timer() = default;
    // Enabling an enabled or disabled timer starts its period anew.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) = 0;
};

} // namespace websaver
