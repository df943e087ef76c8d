#include "platform/gtk/DesktopGtk.h"

#include "platform/gtk/ShellGio.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/scrnsaver.h>

namespace websaver::platform {

namespace {

MonitorRect RectOf(GdkMonitor* monitor)
{
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return MonitorRect{area.x, area.y, area.width, area.height};
}

// Suspends or resumes the X server's own screen saver and display power
// saving for as long as this client asks. Idle daemons often start a saver
// just as the server's own blanking begins; suspending leaves a blanking that
// has already begun in place, so it is lifted too, or the pages would run on
// a blanked screen.
void SuspendServerSaver(bool suspend)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(x, &eventBase, &errorBase))
        return;
    XScreenSaverSuspend(x, suspend ? True : False);
    if (suspend)
        XResetScreenSaver(x);
    XFlush(x);
}

} // namespace

std::vector<MonitorRect> DisplayMonitors()
{
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && count > 0)
        primary = gdk_display_get_monitor(display, 0);
    std::vector<MonitorRect> monitors;
    if (primary)
        monitors.push_back(RectOf(primary));
    for (int i = 0; i < count; ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i); monitor != primary)
            monitors.push_back(RectOf(monitor));
    return monitors;
}

std::vector<MonitorRect> DesktopGtk::Monitors() const
{
    if (ScreenArea)
        return {ScreenArea()};
    return DisplayMonitors();
}

DesktopGtk::DesktopGtk(std::function<void(bool hidden)> cursorChanged) : CursorChanged(std::move(cursorChanged)) {}

DesktopGtk::~DesktopGtk()
{
    SetScreensaverRunning(false);
}

std::optional<PointerPosition> DesktopGtk::Pointer() const
{
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    if (!pointer)
        return std::nullopt;
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    return PointerPosition{x, y};
}

void DesktopGtk::SetScreensaverRunning(bool running)
{
    if (running == Suspended)
        return;
    Suspended = running;
    SuspendServerSaver(running);
}

void DesktopGtk::ShowCursor(bool show)
{
    CursorCount += show ? 1 : -1;
    CursorChanged(CursorCount < 0);
}

void DesktopGtk::OpenWebAddress(const std::string& address)
{
    ShellGio().OpenWebAddress(address);
}

void DesktopGtk::OpenLocalPageInBrowser(const std::string& path)
{
    ShellGio().OpenLocalPageInBrowser(path);
}

} // namespace websaver::platform
