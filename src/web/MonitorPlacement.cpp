#include "web/MonitorPlacement.h"

#include "web/MonitorCovers.h"

#include <vector>

namespace websaver {

MonitorPlacement::MonitorPlacement(MonitorPlacementServices services) : Services(services) {}

void MonitorPlacement::PlaceOnMonitors(bool following)
{
    const std::vector<MonitorRect> monitors = Services.Desk.Monitors();
    if (monitors.size() <= 1 || Services.Setting.WebSameMonitor) {
        Services.Window.MaximizeOnPrimaryMonitor();
        if (!Services.Covers)
            return;
        if (following)
            Services.Covers->FollowMonitors();
        else if (monitors.size() > 1)
            Services.Covers->CreateMonitorCovers();
    } else {
        int totalMonitorWidth = 0;
        for (const MonitorRect& monitor : monitors)
            totalMonitorWidth += monitor.Width;
        Services.Window.PlaceAt(0, 0, totalMonitorWidth, monitors.front().Height);
    }
}

void MonitorPlacement::MonitorsChanged()
{
    // Moving a window keeps its place in the stack; nothing is raised, so a
    // message the saver waits on stays in view.
    if (!Services.Closed)
        PlaceOnMonitors(true);
}

} // namespace websaver
