/*
 * Parses CSS text into a provider and hands that to the default screen.
 */
#include "platform/gtk/GtkStyle.h"

#include <gtk/gtk.h>

namespace websaver::platform {

void AddScreenStyle(const char* css)
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference, so the rules outlive this one.
    g_object_unref(provider);
}

} // namespace websaver::platform
