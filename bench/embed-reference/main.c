/* The reference the preview is measured against: the least a GTK program
 * does to draw what the preview draws inside another program's X window (the
 * name in white bold and the credit line in light grey, on black, in the same
 * fonts and places), embedding its window the way the preview does (a popup
 * window, realized, re-parented into the parent and sized to it). SIGTERM
 * ends it.
 *
 * Usage: embed-reference WINDOW_ID */

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    gdk_set_allowed_backends("x11");
    gtk_init(NULL, NULL);
    const Window parent = strtoul(argv[1], NULL, 0);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, parent, &attributes))
        return 1;

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "window { background-color: black; }"
                                    "label { font-family: \"MS Sans Serif\", \"Liberation Sans\", Arial, \"Nimbus Sans\","
                                    " sans-serif; font-size: 11px; color: rgb(216, 216, 216); }"
                                    "label.name { color: white; font-weight: bold; }",
                                    -1, NULL);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* name = gtk_label_new("Ocean Waves");
    gtk_style_context_add_class(gtk_widget_get_style_context(name), "name");
    gtk_fixed_put(GTK_FIXED(fixed), name, 8, 12);
    gtk_fixed_put(GTK_FIXED(fixed), gtk_label_new("- Powered by websaver"), 36, 95);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    gtk_window_resize(GTK_WINDOW(window), attributes.width + 10, attributes.height + 10);
    gtk_widget_realize(window);
    XReparentWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(window)), parent, 0, 0);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
