#pragma once

#include "startup/SaverSetting.h"
#include "system/CoverWindows.h"
#include "system/Timer.h"
#include "system/WebWindowHost.h"
#include "web/MonitorCovers.h"

#include <memory>
#include <vector>

namespace websaver {

// One cover: a window over one monitor, and the timer that refreshes its copy
// of the web window when the covers mirror it.
class TMultiScreenForm {
public:
    static constexpr int CopyIntervalMs = 25;

    TMultiScreenForm(std::unique_ptr<CoverWindow> window, TimerFactory& timers, const TSaverSetting& setting);

    void Timer1Timer();
    CoverWindow& Window() { return *Cover; }

private:
    const TSaverSetting& Setting;
    std::unique_ptr<CoverWindow> Cover;
    std::unique_ptr<Timer> Timer1; // declared after Cover: it stops before the window goes
};

struct MultiScreenServices {
    const TSaverSetting& Setting;
    Desktop& Desk;
    TimerFactory& Timers;
    CoverWindowFactory& Windows;
};

// The covers of every monitor but the web window's. The web window lies on
// the primary monitor, the first of the desktop's list; a monitor is covered
// when it does not overlap that one, so that a monitor showing the same part
// of the screen (a mirrored one) is never hidden behind a cover.
class MultiScreenCovers final : public MonitorCovers {
public:
    explicit MultiScreenCovers(MultiScreenServices services);
    ~MultiScreenCovers() override;

    void CreateMonitorCovers() override;
    void FreeMonitorCovers() override;
    void FollowMonitors() override;

private:
    std::vector<MonitorRect> MonitorsToCover() const;
    void AddCover(const MonitorRect& area);

    MultiScreenServices Services;
    // The cover windows; entry i covers the i-th monitor of MonitorsToCover().
    std::vector<std::unique_ptr<TMultiScreenForm>> MonitorCovers;
};

} // namespace websaver
