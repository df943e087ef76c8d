/*
 * Holds the web windows of the monitors beside the primary one in number order, so that a window's
 * place in the vector gives its number and a window can only be added or dropped at the end.
 * Opening pages may run a nested main loop that calls back into this class. The flags Stopped,
 * Advancing and FollowLater therefore put off any change to the vector until the loop over it has
 * ended.
 */
#include "web/MonitorPages.h"

#include "content/ContentList.h"
#include "web/MonitorPlacement.h"

#include <algorithm>

namespace websaver {

MonitorPages::MonitorPages(MonitorPagesServices services) : Services(std::move(services)) {}

MonitorPages::~MonitorPages() = default;

void MonitorPages::CreateMonitorCovers()
{
    if (!Windows.empty() || Stopped)
        return;
    for (const MonitorRect& area : NumberedMonitors())
        AddWindow(area);
}

void MonitorPages::FreeMonitorCovers()
{
    // Set before the windows are hidden: each form holds a reference to this flag as Closed. It
    // stays set, so a later create or follow does nothing.
    Stopped = true;
    for (const std::unique_ptr<TMonitorPageForm>& window : Windows)
        window->Hide();
    if (!Advancing)
        Windows.clear();
}

void MonitorPages::FollowMonitors()
{
    if (Stopped)
        return;
    if (Advancing) {
        FollowLater = true;
        return;
    }
    // Each window keeps its number, and with it its list and its place in
    // it: it moves to the monitor that has that number now.
    const std::vector<MonitorRect> areas = NumberedMonitors();
    // The highest numbers go first, which leaves the index of the remaining windows unchanged.
    while (Windows.size() > areas.size())
        Windows.pop_back();
    for (size_t i = 0; i < Windows.size(); ++i)
        Windows[i]->PlaceAt(areas[i]);
    for (size_t i = Windows.size(); i < areas.size(); ++i)
        AddWindow(areas[i]);
}

void MonitorPages::FollowNextPage(int32_t leaderIndex)
{
    if (Stopped)
        return;
    Advancing = true;
    for (const std::unique_ptr<TMonitorPageForm>& window : Windows) {
        window->FollowNextPage(leaderIndex);
        if (Stopped)
            break;
    }
    Advancing = false;
    if (Stopped)
        Windows.clear();
    else if (FollowLater) {
        // One flag is enough for several changes, since FollowMonitors reads the desktop afresh.
        FollowLater = false;
        FollowMonitors();
    }
}

bool MonitorPages::AnyLoading()
{
    return std::any_of(Windows.begin(), Windows.end(),
                       [](const std::unique_ptr<TMonitorPageForm>& window) { return window->Loading(); });
}

TMonitorPageForm* MonitorPages::WindowOf(int monitorNumber) const
{
    const auto index = static_cast<size_t>(monitorNumber - FirstOtherMonitor);
    return monitorNumber >= FirstOtherMonitor && index < Windows.size() ? Windows[index].get() : nullptr;
}

std::vector<MonitorRect> MonitorPages::NumberedMonitors() const
{
    std::vector<MonitorRect> others = MonitorsBesideThePrimary(Services.Desk.Monitors());
    std::stable_sort(others.begin(), others.end(), [](const MonitorRect& a, const MonitorRect& b) {
        return a.X != b.X ? a.X < b.X : a.Y < b.Y;
    });
    // A monitor is compared only with those already kept, so one that was dropped takes no number
    // and keeps no later monitor out.
    std::vector<MonitorRect> numbered;
    for (const MonitorRect& monitor : others)
        if (std::none_of(numbered.begin(), numbered.end(),
                         [&](const MonitorRect& earlier) { return Overlap(monitor, earlier); }))
            numbered.push_back(monitor);
    return numbered;
}

void MonitorPages::AddWindow(const MonitorRect& area)
{
    // The number comes from the windows already there, so it must be taken before push_back. With
    // one window present it is 3, and without a list of its own that monitor runs 2 pages ahead.
    const int number = FirstOtherMonitor + static_cast<int>(Windows.size());
    TSaverSetting& setting = Services.Setting;
    const auto own = setting.MonitorWeb.find(number);
    const bool ownList = own != setting.MonitorWeb.end();
    Windows.push_back(std::make_unique<TMonitorPageForm>(
        MonitorPageServices{.Setting = setting,
                            .Random = Services.Random,
                            .Items = Services.Items,
                            .MonitorNumber = number,
                            .Pages = ownList ? own->second : setting.Web,
                            .LeaderOffset = ownList ? std::nullopt : std::optional<int32_t>(number - 1),
                            .Probe = Services.Probe,
                            .Cache = Services.Cache,
                            .Closed = Stopped},
        Services.Windows, area));
    Windows.back()->FormShow();
}

} // namespace websaver
