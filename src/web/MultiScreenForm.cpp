#include "web/MultiScreenForm.h"

#include "web/MonitorPlacement.h"

namespace websaver {

TMultiScreenForm::TMultiScreenForm(std::unique_ptr<CoverWindow> window, TimerFactory& timers,
                                   const TSaverSetting& setting)
    : Setting(setting), Cover(std::move(window))
{
    // A black cover has nothing to refresh; its timer would only wake the
    // saver 40 times a second.
    Timer1 = timers.CreateTimer(CopyIntervalMs, Setting.ImageSameMonitor, [this] { Timer1Timer(); });
}

void TMultiScreenForm::Timer1Timer()
{
    if (!Setting.ImageSameMonitor)
        return;
    Cover->StretchCopyFromSource();
}

MultiScreenCovers::MultiScreenCovers(MultiScreenServices services) : Services(services) {}

MultiScreenCovers::~MultiScreenCovers()
{
    FreeMonitorCovers();
}

void MultiScreenCovers::CreateMonitorCovers()
{
    if (!MonitorCovers.empty())
        return;
    for (const MonitorRect& area : MonitorsToCover())
        AddCover(area);
}

void MultiScreenCovers::FreeMonitorCovers()
{
    for (std::unique_ptr<TMultiScreenForm>& cover : MonitorCovers)
        cover.reset();
    MonitorCovers.clear();
}

void MultiScreenCovers::FollowMonitors()
{
    // Covers are alike, so the ones there are move to the monitors that need
    // one (keeping their place above other windows); only the surplus is
    // freed and only the shortfall made.
    const std::vector<MonitorRect> areas = MonitorsToCover();
    while (MonitorCovers.size() > areas.size())
        MonitorCovers.pop_back();
    for (size_t i = 0; i < MonitorCovers.size(); ++i)
        MonitorCovers[i]->Window().PlaceAt(areas[i]);
    for (size_t i = MonitorCovers.size(); i < areas.size(); ++i)
        AddCover(areas[i]);
}

std::vector<MonitorRect> MultiScreenCovers::MonitorsToCover() const
{
    return MonitorsBesideThePrimary(Services.Desk.Monitors());
}

void MultiScreenCovers::AddCover(const MonitorRect& area)
{
    MonitorCovers.push_back(
        std::make_unique<TMultiScreenForm>(Services.Windows.CreateCoverWindow(), Services.Timers, Services.Setting));
    CoverWindow& window = MonitorCovers.back()->Window();
    // Placed before it is shown, so that it never flashes over the web window.
    window.PlaceAt(area);
    window.Show();
    window.MakeTopmost();
}

} // namespace websaver
