/*
 * Reads the desktop's active window from a root window property, asks the window manager to change
 * it, and hands out the root window id. The functions share the connection that StartupDisplay
 * owns, so they must not close it; without one they return 0 or do nothing.
 */
#include "platform/x11/DesktopFocus.h"

#include "platform/x11/StartupDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace websaver::platform {

uint64_t ActiveWindow()
{
    Display* display = StartupDisplay();
    if (!display)
        return 0;
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    uint64_t window = 0;
    // Xlib returns format 32 items as unsigned long, 8 bytes wide on 64-bit Linux, hence the cast.
    // Type, format and count are checked first, so an absent or odd property leaves 0.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        window = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return window;
}

uint32_t ScreenRootWindow()
{
    Display* display = StartupDisplay();
    return display ? static_cast<uint32_t>(DefaultRootWindow(display)) : 0;
}

void ActivateWindow(uint64_t window)
{
    Display* display = StartupDisplay();
    if (!display || window == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the request comes from a pager-like tool
    event.xclient.data.l[1] = CurrentTime;
    // Window managers listen for such requests on the root window with these masks. The flush
    // pushes the event out of Xlib's buffer.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace websaver::platform
