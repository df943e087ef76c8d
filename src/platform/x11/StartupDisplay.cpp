/*
 * Keeps one lazily opened X connection in a function-local static that StartupDisplay hands to its
 * callers; pointers obtained before CloseStartupDisplay must not be used after it.
 */
#include "platform/x11/StartupDisplay.h"

#include <X11/Xlib.h>

namespace websaver::platform {

namespace {

struct StartupConnection {
    Display* Handle = nullptr;
    // Separate from Handle so that a failed open is remembered and not repeated at each call.
    bool Tried = false;
};

StartupConnection& Connection()
{
    static StartupConnection connection;
    return connection;
}

} // namespace

Display* StartupDisplay()
{
    StartupConnection& connection = Connection();
    if (!connection.Tried) {
        connection.Tried = true;
        connection.Handle = XOpenDisplay(nullptr);
    }
    return connection.Handle;
}

void CloseStartupDisplay()
{
    StartupConnection& connection = Connection();
    if (connection.Handle)
        XCloseDisplay(connection.Handle);
    // Clears Tried too, so that the next StartupDisplay call opens again.
    connection = StartupConnection{};
}

} // namespace websaver::platform
