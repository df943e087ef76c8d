#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace websaver {

// Process-wide state of the web display: the page sequence, the probe and the
// exit conditions share it.
struct WebState {
    // Page sequence.
    int32_t PageIndex = -1;
    std::string CurrentPage; // the address chosen last, after resolution
    bool PageLoading = false;
    int32_t ShownTicks = -1; // -1 makes the next tick open the next page
    int32_t LoadTicks = -1;

    // Reachability probe of the current page.
    int ProbeState = 0; // 0 none, 1 running, 2 answered
    int32_t ProbeStatus = 0;
    bool OfflineCopyEngaged = false;
    // Source addresses of the cache entries the last lookup listed.
    std::vector<std::string> CachedUrls;

    // Exit conditions: mouse moves still tolerated before one ends the saver.
    int32_t MouseMoveAllowance = 20;
};

} // namespace websaver
