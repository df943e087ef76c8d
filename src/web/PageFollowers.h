#pragma once

#include <cstdint>

namespace websaver {

// The page sequences of the other monitors' windows, when every monitor
// shows pages of its own: they change pages on the primary monitor's ticks,
// so that all monitors change together.
class PageFollowers {
public:
    virtual ~PageFollowers() = default;
    // The primary monitor's window has opened its next page, at
    // `leaderIndex` of the Web list (-1 when that list is empty): every other
    // window opens its next page.
    virtual void FollowNextPage(int32_t leaderIndex) = 0;
    // Some window's page has not counted as loaded yet: the next page change
    // waits for it, within the load limit.
    virtual bool AnyLoading() = 0;
};

} // namespace websaver
