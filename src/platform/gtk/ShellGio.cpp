#include "platform/gtk/ShellGio.h"

#include "platform/glib/FileUri.h"
#include "platform/x11/BusAddresses.h"
#include "system/Log.h"

#include <gio/gio.h>

namespace websaver::platform {

namespace {

// A launch context for the programs the saver starts for the user, such as
// the web browser: they get the user's own bus addresses and folders back,
// not the ones the saver runs with. The caller owns it.
GAppLaunchContext* NewUserLaunchContext()
{
    GAppLaunchContext* context = g_app_launch_context_new();
    for (const GivenVariable& variable : VariablesAsGiven()) {
        if (variable.Value)
            g_app_launch_context_setenv(context, variable.Name.c_str(), variable.Value->c_str());
        else
            g_app_launch_context_unsetenv(context, variable.Name.c_str());
    }
    return context;
}

// Starts `program` (owned; may be null) on one URI, directly, never through
// a shell. A failure is logged, not reported.
void Launch(GAppInfo* program, const std::string& uri, const char* handlerOf)
{
    if (!program) {
        log::Warning("no program is set up for %s; %s is not opened", handlerOf, log::MaskAddress(uri).c_str());
        return;
    }
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    GAppLaunchContext* context = NewUserLaunchContext();
    if (!g_app_info_launch_uris(program, &uris, context, &error)) {
        log::Warning("the program for %s could not be started for %s: %s", handlerOf,
                     log::MaskAddress(uri).c_str(), error->message);
        g_error_free(error);
    }
    g_object_unref(context);
    g_object_unref(program);
}

} // namespace

void ShellGio::OpenWebAddress(const std::string& address)
{
    gchar* scheme = g_uri_parse_scheme(address.c_str());
    GAppInfo* program = scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
    Launch(program, address, scheme ? scheme : "the address");
    g_free(scheme);
}

void ShellGio::OpenLocalPageInBrowser(const std::string& path)
{
    // Asked of text/html, not of the file's own type: the web browser opens
    // it as a page, and nothing else runs.
    Launch(g_app_info_get_default_for_type("text/html", FALSE), FileUriOf(path), "text/html");
}

} // namespace websaver::platform
