#pragma once

#include "system/MonitorPageWindows.h"

namespace websaver::platform {

class WebEngine;

// Makes the other monitors' web windows on the saver's browser engine.
class MonitorPageWindowsGtk final : public MonitorPageWindowFactory {
public:
    explicit MonitorPageWindowsGtk(WebEngine& engine) : Engine(engine) {}

    std::unique_ptr<WebWindowHost> CreateMonitorPageWindow(const MonitorRect& area, BrowserEvents& events) override;
    // Windows made from now on hide the cursor or not; the ones there are
    // follow with the saver's other windows.
    void SetCursorHidden(bool hidden) { CursorHidden = hidden; }

private:
    WebEngine& Engine;
    bool CursorHidden = false;
};

} // namespace websaver::platform
