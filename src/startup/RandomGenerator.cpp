/*
 * Steps one 32-bit state and scales it to the wanted range; the clock supplies no more than a
 * starting state.
 */
#include "startup/RandomGenerator.h"

#include <chrono>

namespace websaver {

uint32_t ClockSeed(int hours, int minutes, int seconds, int milliseconds)
{
    return static_cast<uint32_t>(((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds);
}

void RandomGenerator::SeedFromClock()
{
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto msOfDay = duration_cast<milliseconds>(sinceEpoch).count() % (24LL * 3600 * 1000);
    const auto ms = static_cast<int>(msOfDay % 1000);
    const auto totalSeconds = static_cast<int>(msOfDay / 1000);
    Seed(ClockSeed(totalSeconds / 3600, totalSeconds / 60 % 60, totalSeconds % 60, ms));
}

uint32_t RandomGenerator::Below(uint32_t n)
{
    State = State * 134775813u + 1u;
    // Widened before multiplying, as a 32-bit product would lose the upper half that forms the
    // draw. An n of 0 gives 0.
    return static_cast<uint32_t>((static_cast<uint64_t>(State) * n) >> 32);
}

} // namespace websaver
