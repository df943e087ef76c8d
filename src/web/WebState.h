#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace websaver {

// Which page of the Web list is shown, and how long it has been.
struct PageSequenceState {
    int32_t PageIndex = -1;
    std::string CurrentPage; // the address chosen last, after resolution
    // The address of the page on the screen: the current page, or with
    // seamless changes the page before while the current one loads behind.
    std::string ShownPage;
    bool PageLoading = false;
    int32_t ShownTicks = -1; // -1 makes the next tick open the next page
    int32_t LoadTicks = -1;
};

// The reachability probe of the current page and the offline copy shown for
// it.
struct OfflineCopyState {
    int ProbeState = 0; // 0 none, 1 running, 2 answered
    int32_t ProbeStatus = 0;
    bool OfflineCopyEngaged = false;
    // Source addresses of the cache entries the last lookup listed.
    std::vector<std::string> CachedUrls;
};

// Mouse moves tolerated in each refill period before one ends the saver.
constexpr int32_t FullMouseMoveAllowance = 20;

// The exit conditions: mouse moves still tolerated before one ends the saver.
struct ExitConditionState {
    int32_t MouseMoveAllowance = FullMouseMoveAllowance;
};

// Process-wide state of the web display, one part per subsystem: each part
// is written only by the subsystem it belongs to.
struct WebState {
    PageSequenceState Sequence;
    OfflineCopyState Offline;
    ExitConditionState Exit;
};

} // namespace websaver
