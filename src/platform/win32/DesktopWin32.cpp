/*
 * Answers the saver's questions about the desktop and passes its requests on to Windows. Monitors
 * are collected afresh at each call through an enumeration callback, and both ways of opening a
 * page end in OpenInRegisteredBrowser. The one state kept is RunningSet, which ties
 * SetScreensaverRunning to the destructor.
 */
#include "platform/win32/DesktopWin32.h"

#include "platform/win32/RegisteredBrowser.h"
#include "system/Log.h"

#include <windows.h>

namespace websaver::platform {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto& monitors = *reinterpret_cast<std::vector<MonitorRect>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    // Edges become an origin and a size: left 1920 and right 3840 give a width of 1920. The origin
    // can be negative, for a monitor left of the primary one.
    const RECT& r = info.rcMonitor;
    const MonitorRect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // The primary monitor goes to the front whatever its turn in the enumeration.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        monitors.insert(monitors.begin(), rect);
    else
        monitors.push_back(rect);
    return TRUE;
}

} // namespace

DesktopWin32::~DesktopWin32()
{
    // A run that ends without its close handler never leaves Windows
    // believing a screensaver still runs.
    if (RunningSet)
        SetScreensaverRunning(false);
}

std::vector<MonitorRect> DesktopWin32::Monitors() const
{
    std::vector<MonitorRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::optional<PointerPosition> DesktopWin32::Pointer() const
{
    POINT at{};
    if (!GetCursorPos(&at))
        return std::nullopt;
    return PointerPosition{static_cast<double>(at.x), static_cast<double>(at.y)};
}

void DesktopWin32::SetScreensaverRunning(bool running)
{
    BOOL previous = FALSE;
    // RunningSet changes only when Windows accepts the call, so after a refused reset it stays
    // true and the destructor tries once more.
    if (SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0))
        RunningSet = running;
    else
        log::Debug("the screensaver-running state cannot be set");
}

void DesktopWin32::ShowCursor(bool show)
{
    ::ShowCursor(show ? TRUE : FALSE);
}

void DesktopWin32::OpenWebAddress(const std::string& address)
{
    OpenInRegisteredBrowser(address);
}

void DesktopWin32::OpenLocalPageInBrowser(const std::string& path)
{
    const std::string address = FileAddressOf(path);
    if (address.empty()) {
        log::Warning("the last page %s cannot be named as a file address; it is not opened", path.c_str());
        return;
    }
    OpenInRegisteredBrowser(address);
}

} // namespace websaver::platform
