#pragma once

#include "startup/SaverSetting.h"
#include "system/WebWindowHost.h"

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

// The window on the primary monitor with covers over the others, or spread
// over all monitors side by side.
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
