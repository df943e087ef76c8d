#include "web/MonitorPlacement.h"

#include "web/MonitorCovers.h"

#include <vector>

namespace websaver {

bool Overlap(const MonitorRect& a, const MonitorRect& b)
{
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

std::vector<MonitorRect> MonitorsBesideThePrimary(const std::vector<MonitorRect>& monitors)
{
    std::vector<MonitorRect> others;
    if (monitors.empty())
        return others;
    for (const MonitorRect& monitor : monitors)
        if (!Overlap(monitor, monitors.front()))
            others.push_back(monitor);
    return others;
}

MonitorPlacement::MonitorPlacement(MonitorPlacementServices services) : Services(services) {}

void MonitorPlacement::PlaceOnMonitors(bool following)
{
    const std::vector<MonitorRect> monitors = Services.Desk.Monitors();
    // Every monitor's own pages need every monitor's own window.
    const TSaverSetting& setting = Services.Setting;
    if (monitors.size() <= 1 || setting.WebSameMonitor || setting.WebMonitorPages) {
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
