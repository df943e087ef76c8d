#pragma once

#include <cstdint>

namespace websaver {

// How a page taller than its window is scrolled through its display time.
struct PageScrollPlan {
    int32_t PauseMs = 0;  // at the top, and again at the bottom
    int32_t ScrollMs = 0; // from the top to the bottom; 0 scrolls nothing
    bool operator==(const PageScrollPlan&) const = default;
};

// A pause at the top and one at the bottom, each a fifth of the display
// time but at most 3 s, so that the reader sees where the page starts and
// ends, and a steady scroll in between. A display time of no length
// scrolls nothing.
PageScrollPlan PlanPageScroll(int32_t displaySeconds);

} // namespace websaver
