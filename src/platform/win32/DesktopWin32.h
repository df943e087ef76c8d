#pragma once

#include "system/Desktop.h"

namespace websaver::platform {

// The Windows desktop around the saver: its monitors, the pointer, the
// screensaver-running state and the cursor.
class DesktopWin32 final : public Desktop {
public:
    ~DesktopWin32() override;

    std::vector<MonitorRect> Monitors() const override;
    std::optional<PointerPosition> Pointer() const override;
    void SetScreensaverRunning(bool running) override;
    void ShowCursor(bool show) override;
    void OpenWebAddress(const std::string& address) override;
    void OpenLocalPageInBrowser(const std::string& path) override;

private:
    bool RunningSet = false;
};

} // namespace websaver::platform
