/* The reference the saver is measured against: a plain WebKitGTK program.
 * A borderless window covering the screen loads the given addresses; with
 * more than one, each follows the last one's load-finished after the
 * interval, round and round. Every load-finished is printed with the
 * milliseconds since start. A key press, SIGTERM or SIGINT ends it.
 *
 * By default the engine runs with its own defaults. With --saver-config it
 * runs configured as the saver configures it, and nothing more: page
 * processes in the sandbox, compositing off where no GPU render node can be
 * used, and the saver's user style sheets (hidden scroll bars, flat frame
 * borders, from src/platform/webkit/UserStyleSheets.h).
 *
 * Usage: bare-webkit [--saver-config] INTERVAL_SECONDS URI... */

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

#include "platform/webkit/UserStyleSheets.h"

static const char* const saver_style_sheets[] = {HideScrollBarsCss, FlatBordersCss};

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

static gboolean render_node_available(void)
{
    GDir* dri = g_dir_open("/dev/dri", 0, NULL);
    if (!dri)
        return FALSE;
    gboolean found = FALSE;
    const char* name;
    while (!found && (name = g_dir_read_name(dri))) {
        if (!g_str_has_prefix(name, "renderD"))
            continue;
        char* path = g_build_filename("/dev/dri", name, NULL);
        found = g_access(path, R_OK | W_OK) == 0;
        g_free(path);
    }
    g_dir_close(dri);
    return found;
}

static GtkWidget* view_in_saver_configuration(void)
{
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    WebKitSettings* settings = webkit_settings_new();
    if (!render_node_available())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (size_t i = 0; i < G_N_ELEMENTS(saver_style_sheets); ++i) {
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            saver_style_sheets[i], WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                              "user-content-manager", content, NULL));
    g_object_unref(content);
    g_object_unref(settings);
    g_object_unref(context);
    return view;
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
    const gboolean saver_config = argc > 1 && strcmp(argv[1], "--saver-config") == 0;
    const int first = saver_config ? 2 : 1;
    if (argc < first + 2) {
        fputs("usage: bare-webkit [--saver-config] INTERVAL_SECONDS URI...\n", stderr);
        return 2;
    }
    interval_ms = (guint)(atof(argv[first]) * 1000);
    uris = argv + first + 1;
    count = argc - first - 1;
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
    gtk_window_move(GTK_WINDOW(window), area.x, area.y);
    gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
    gtk_window_fullscreen(GTK_WINDOW(window));

    GtkWidget* view = saver_config ? view_in_saver_configuration() : webkit_web_view_new();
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
