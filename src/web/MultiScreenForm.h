#pragma once

#include "startup/SaverSetting.h"
#include "web/MonitorCovers.h"
#include "web/Timer.h"
#include "web/WebWindowHost.h"

#include <memory>
#include <vector>

namespace websaver {

// The toolkit window of one cover: borderless, black, above other windows.
class CoverWindow {
public:
    virtual ~CoverWindow() = default;
    virtual void PlaceAt(const MonitorRect& area) = 0;
    virtual void Show() = 0;
    virtual void MakeTopmost() = 0;
    // Copies the whole picture of the cover source (the web window) into the
    // whole cover, stretched to fit. A copy that fails leaves the cover as it
    // was.
    virtual void StretchCopyFromSource() = 0;
};

// Makes cover windows that copy the web window's picture.
class CoverWindowFactory {
public:
    virtual ~CoverWindowFactory() = default;
    virtual std::unique_ptr<CoverWindow> CreateCoverWindow() = 0;
};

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
