#pragma once

#include <functional>

namespace websaver::platform {

// Hears when a monitor of the display is added, removed, moved or resized.
class MonitorWatch {
public:
    explicit MonitorWatch(std::function<void()> changed);
    ~MonitorWatch();
    MonitorWatch(const MonitorWatch&) = delete;
    MonitorWatch& operator=(const MonitorWatch&) = delete;

private:
    struct Signals;

    std::function<void()> Changed;
    unsigned long Handler = 0;
};

} // namespace websaver::platform
