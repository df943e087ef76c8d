#include "platform/DesktopGtk.h"

#include "platform/BusAddresses.h"
#include "platform/FileUri.h"
#include "platform/Log.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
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

// Starts `browser` (owned; may be null) on one URI, directly, never through
// a shell. A failure is logged, not reported: the saver ends all the same.
void LaunchInBrowser(GAppInfo* browser, const std::string& uri, const char* handlerOf)
{
    if (!browser) {
        log::Warning("no web browser is set up for %s; %s is not opened", handlerOf,
                     log::MaskAddress(uri).c_str());
        return;
    }
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    GAppLaunchContext* context = NewUserLaunchContext();
    if (!g_app_info_launch_uris(browser, &uris, context, &error)) {
        log::Warning("the web browser could not be started for %s: %s", log::MaskAddress(uri).c_str(),
                     error->message);
        g_error_free(error);
    }
    g_object_unref(context);
    g_object_unref(browser);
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
    gchar* scheme = g_uri_parse_scheme(address.c_str());
    GAppInfo* browser = scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
    LaunchInBrowser(browser, address, scheme ? scheme : "the address");
    g_free(scheme);
}

void DesktopGtk::OpenLocalPageInBrowser(const std::string& path)
{
    // Asked of text/html, not of the file's own type: the web browser opens
    // it as a page, and nothing else runs.
    LaunchInBrowser(g_app_info_get_default_for_type("text/html", FALSE), FileUriOf(path), "text/html");
}

} // namespace websaver::platform
