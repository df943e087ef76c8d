/* The reference the saver is measured against: a plain WebKitGTK program
 * with the engine's defaults. A borderless window covering the screen loads
 * the given addresses; with more than one, each follows the last one's
 * load-finished after the interval, round and round. Every load-finished is
 * printed with the milliseconds since start. A key press, SIGTERM or SIGINT
 * ends it.
 *
 * Usage: bare-webkit INTERVAL_SECONDS URI... */

#include <glib-unix.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static gint64 started;
static char** uris;
static int count;
static int current;
static guint interval_ms;

static gboolean next_page(gpointer view)
{
    current = (current + 1) % count;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uris[current]);
    return G_SOURCE_REMOVE;
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer unused)
{
    (void)unused;
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    printf("load-finished %.1f %s\n", (g_get_monotonic_time() - started) / 1000.0, webkit_web_view_get_uri(view));
    fflush(stdout);
    if (count > 1)
        g_timeout_add(interval_ms, next_page, view);
}

static gboolean quit(gpointer unused)
{
    (void)unused;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static gboolean key_pressed(GtkWidget* window, GdkEvent* event, gpointer unused)
{
    (void)window;
    (void)event;
    (void)unused;
    gtk_main_quit();
    return TRUE;
}

int main(int argc, char** argv)
{
    started = g_get_monotonic_time();
    if (argc < 3) {
        fputs("usage: bare-webkit INTERVAL_SECONDS URI...\n", stderr);
        return 2;
    }
    interval_ms = (guint)(atof(argv[1]) * 1000);
    uris = argv + 2;
    count = argc - 2;
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
    gtk_window_move(GTK_WINDOW(window), area.x, area.y);
    gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
    gtk_window_fullscreen(GTK_WINDOW(window));

    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_pressed), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uris[0]);

    g_unix_signal_add(SIGTERM, quit, NULL);
    g_unix_signal_add(SIGINT, quit, NULL);
    gtk_main();
    return 0;
}
