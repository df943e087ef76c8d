/*
 * Passes the default screen's monitor signal on to one callback, from construction to destruction.
 */
#include "platform/gtk/MonitorWatch.h"

#include "system/CallbackGuard.h"

#include <gtk/gtk.h>

namespace websaver::platform {

struct MonitorWatch::Signals {
    static void MonitorsChanged(GdkScreen*, MonitorWatch* self)
    {
        log::Debug("the monitors changed");
        // No check for an empty function comes before this call.
        GuardCallback("following the monitors", [self] { self->Changed(); });
    }
};

MonitorWatch::MonitorWatch(std::function<void()> changed) : Changed(std::move(changed))
{
    Handler = g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(Signals::MonitorsChanged),
                               this);
}

MonitorWatch::~MonitorWatch()
{
    // The signal holds a bare pointer to this object, so the connection must end with it.
    g_signal_handler_disconnect(gdk_screen_get_default(), Handler);
}

} // namespace websaver::platform
