#pragma once

#include "startup/SaverSetting.h"
#include "system/WebWindowHost.h"

#include <vector>

namespace websaver {

class MonitorCovers;

// What the placement works with. Without covers the other monitors are left
// alone.
struct MonitorPlacementServices {
    const TSaverSetting& Setting;
    WebWindowHost& Window;
    Desktop& Desk;
    MonitorCovers* Covers = nullptr;
    // The window has closed: it is not placed again.
    const bool& Closed;
};

// Whether two monitors show parts of the same area of the screen.
bool Overlap(const MonitorRect& a, const MonitorRect& b);

// The monitors besides the primary one (the first of `monitors`) that do not
// show any of the part of the screen it shows: a mirrored monitor already
// shows the primary monitor's window.
std::vector<MonitorRect> MonitorsBesideThePrimary(const std::vector<MonitorRect>& monitors);

// The window on the primary monitor with covers (or windows of their own)
// over the others, or spread over all monitors side by side.
class MonitorPlacement {
public:
    explicit MonitorPlacement(MonitorPlacementServices services);

    // When the monitors change while the saver runs (`following`), the
    // covers follow instead of being made once.
    void PlaceOnMonitors(bool following);
    // A monitor was added, removed or changed while the window is up.
    void MonitorsChanged();

private:
    MonitorPlacementServices Services;
};

} // namespace websaver
