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
    // Enables the timer with its first tick as soon as the main loop is free
    // to run it, never inside this call; the ticks after it keep the period.
    virtual void StartAtOnce() = 0;
    // The next tick comes after this many periods instead of one, unless the
    // timer is enabled or disabled first; the ticks after it keep the period.
    // What counts periods sleeps through the ones where nothing is due.
    virtual void Postpone(int periods) = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) = 0;
};

} // namespace websaver
