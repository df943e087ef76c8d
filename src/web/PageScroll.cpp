#include "web/PageScroll.h"

#include <algorithm>
#include <limits>

namespace websaver {

namespace {

constexpr int64_t LongestPauseMs = 3000;

} // namespace

PageScrollPlan PlanPageScroll(int32_t displaySeconds)
{
    if (displaySeconds <= 0)
        return {};
    // 64 bits and a bound: a huge display time must not wrap into a short one.
    const int64_t displayMs = std::min<int64_t>(int64_t{displaySeconds} * 1000, std::numeric_limits<int32_t>::max());
    const int64_t pause = std::min(displayMs / 5, LongestPauseMs);
    return {static_cast<int32_t>(pause), static_cast<int32_t>(displayMs - 2 * pause)};
}

} // namespace websaver
