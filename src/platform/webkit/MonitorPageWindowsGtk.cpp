#include "platform/webkit/MonitorPageWindowsGtk.h"

#include "platform/webkit/WebWindowGtk.h"

namespace websaver::platform {

std::unique_ptr<WebWindowHost> MonitorPageWindowsGtk::CreateMonitorPageWindow(const MonitorRect& area,
                                                                              BrowserEvents& events)
{
    auto window = std::make_unique<WebWindowGtk>(Engine, nullptr, WebWindowGtk::Role::OtherMonitor);
    window->SetBrowserEvents(events);
    // Placed before it is shown, so that it never flashes over another
    // monitor.
    window->PlaceAt(area.X, area.Y, area.Width, area.Height);
    window->Show();
    if (CursorHidden)
        window->SetCursorHidden(true);
    return window;
}

} // namespace websaver::platform
