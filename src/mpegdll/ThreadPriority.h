#pragma once

#include <cstdint>

namespace mpegdll {

// Gives the calling thread the scheduling that best matches a thread
// priority number (-15 idle ... 0 normal ... 15 time critical). Raising a
// priority needs rights an ordinary process lacks; the thread then keeps the
// scheduling it has, and that is not an error.
void ApplyThreadPriority(int32_t priority);

// The nice value relative to the process for a priority number; 0 for
// normal. The idle priority has a scheduling class of its own instead.
int NiceOffset(int32_t priority);
bool IsIdlePriority(int32_t priority);

} // namespace mpegdll
