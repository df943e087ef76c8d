#pragma once

#include <cstdint>

namespace websaver {

// The one pseudo-random generator of the process. Page order, list shuffles
// and the random music choice all draw from it, so re-seeding in one place
// restarts the draws of the others; that sharing is intended.
class RandomGenerator {
public:
    // Seeds from the UTC time of day in milliseconds.
    void SeedFromClock();
    void Seed(uint32_t state) { State = state; }
    uint32_t CurrentState() const { return State; }

    // A number from 0 to n - 1: advance the state, then take the upper 32 bits
    // of state * n.
    uint32_t Below(uint32_t n);

private:
    uint32_t State = 0;
};

// Seed value for a UTC time of day: ((h * 60 + m) * 60 + s) * 1000 + ms.
uint32_t ClockSeed(int hours, int minutes, int seconds, int milliseconds);

} // namespace websaver
