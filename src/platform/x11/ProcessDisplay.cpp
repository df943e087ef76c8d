#include "platform/x11/ProcessDisplay.h"

#include <gdk/gdkx.h>

namespace websaver::platform {

Display* ProcessDisplay()
{
    static Display* const display = [] () -> Display* {
        // Opened through GDK, which makes it the default display: GTK starts
        // on the default display when there is one. Opening it does not
        // start GTK, which looks for the session's buses only once it does.
        gdk_set_allowed_backends("x11");
        GdkDisplay* opened = gdk_display_get_default();
        if (!opened)
            opened = gdk_display_open(nullptr);
        return opened ? GDK_DISPLAY_XDISPLAY(opened) : nullptr;
    }();
    return display;
}

} // namespace websaver::platform
