#pragma once

#include "system/WebWindowHost.h"

#include <functional>

namespace websaver::platform {

// The monitors of the display, the primary one first (the first one listed
// when none is marked primary).
std::vector<MonitorRect> DisplayMonitors();

// The desktop of the X display that GTK opened.
class DesktopGtk final : public Desktop {
public:
    // `cursorChanged` hears whether the cursor is to be hidden on the saver's
    // windows now.
    explicit DesktopGtk(std::function<void(bool hidden)> cursorChanged);
    // Other screensavers may start again once this one is gone.
    ~DesktopGtk() override;
    DesktopGtk(const DesktopGtk&) = delete;
    DesktopGtk& operator=(const DesktopGtk&) = delete;

    // While the saver draws into another program's window, that window is
    // the one monitor it knows: it covers nothing else.
    void UseScreenArea(std::function<MonitorRect()> area) { ScreenArea = std::move(area); }

    std::vector<MonitorRect> Monitors() const override;
    std::optional<PointerPosition> Pointer() const override;
    void SetScreensaverRunning(bool running) override;
    void ShowCursor(bool show) override;
    void OpenWebAddress(const std::string& address) override;
    void OpenLocalPageInBrowser(const std::string& path) override;

private:
    std::function<void(bool)> CursorChanged;
    std::function<MonitorRect()> ScreenArea;
    int CursorCount = 0;
    bool Suspended = false;
};

} // namespace websaver::platform
