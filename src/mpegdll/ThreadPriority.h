#pragma once

#include <cstdint>

namespace mpegdll {

// The scheduling of the calling thread for a thread priority number (-15 idle
// ... 0 normal ... 15 time critical), changed as often as the number is.
// Made on the thread it governs: the nice value it finds there is "normal".
// Each change starts from that, so a priority that is left is undone,
// the idle scheduling class included. Raising a priority needs rights an
// ordinary process lacks (on Linux, leaving the idle class or a higher nice
// value counts as raising it); the thread then keeps the scheduling it has,
// and that is not an error.
class ThreadPriority {
public:
    ThreadPriority();
    void Apply(int32_t priority);

private:
    int NormalNice;
};

// The nice value relative to the process for a priority number; 0 for
// normal. The idle priority has a scheduling class of its own instead.
int NiceOffset(int32_t priority);
bool IsIdlePriority(int32_t priority);

} // namespace mpegdll
