/*
 * Launches the default application for an address through GIO; a failure is only logged, never
 * returned to the caller.
 */
#include "platform/ShellGio.h"

#include "platform/BusAddresses.h"
#include "platform/FileUri.h"
#include "platform/Log.h"

#include <gio/gio.h>

namespace websaver::platform {

void ShellGio::Open(const std::string& address)
{
    GError* error = nullptr;
    GAppLaunchContext* context = NewUserLaunchContext();
    if (!g_app_info_launch_default_for_uri(FileUriOf(address).c_str(), context, &error)) {
        // GLib sets error only on failure, so it is freed here alone.
        log::Warning("no application opens %s: %s", log::MaskAddress(address).c_str(), error->message);
        g_error_free(error);
    }
    g_object_unref(context);
}

} // namespace websaver::platform
