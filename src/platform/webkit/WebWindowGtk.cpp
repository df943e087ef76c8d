#include "platform/webkit/WebWindowGtk.h"

#include "platform/gtk/DesktopGtk.h"
#include "platform/gtk/GtkStyle.h"
#include "platform/webkit/BrowserWebKit.h"
#include "platform/gtk/HostWindow.h"
#include "system/CallbackGuard.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <csignal>

namespace websaver::platform {

namespace {

constexpr int StatusLineHeight = 18;
constexpr guint GrabRetryMs = 100;

// Black everywhere; the status line in small silver sans text.
constexpr const char* WindowCss = R"(
#websaver-window, #websaver-offline, #websaver-status, #websaver-pages, #websaver-curtain {
  background-color: black; }
#websaver-status label { color: silver; font: 8pt sans-serif; padding: 0; }
)";

InputEvent Translate(const GdkEvent* event)
{
    InputEvent input;
    switch (event->type) {
    case GDK_KEY_PRESS:
        input.Type = InputEvent::Kind::KeyDown;
        input.IsEscape = event->key.keyval == GDK_KEY_Escape;
        break;
    case GDK_BUTTON_PRESS:
        input.Type = InputEvent::Kind::ButtonDown;
        input.Button = static_cast<int>(event->button.button);
        break;
    case GDK_MOTION_NOTIFY:
        input.Type = InputEvent::Kind::PointerMotion;
        input.RootX = event->motion.x_root;
        input.RootY = event->motion.y_root;
        break;
    default:
        break;
    }
    return input;
}

GtkWidget* NamedEventBox(const char* name)
{
    GtkWidget* box = gtk_event_box_new();
    gtk_widget_set_name(box, name);
    return box;
}

} // namespace

struct WebWindowGtk::Signals {
    // Every event of every window of the process passes here before GTK
    // dispatches it. A failing filter lets this one event through.
    static void Event(GdkEvent* event, gpointer data)
    {
        auto* self = static_cast<WebWindowGtk*>(data);
        bool handled = false;
        if (self->Filter)
            GuardCallback("the input filter", [&] { handled = self->Filter(Translate(event)); });
        if (!handled && !self->CrossingOfAPointerAtRest(event))
            gtk_main_do_event(event);
    }

    // GTK's own dispatch, for when the window is gone.
    static void Dispatch(GdkEvent* event, gpointer)
    {
        gtk_main_do_event(event);
    }

    static gboolean Mapped(GtkWidget*, GdkEvent*, WebWindowGtk* self)
    {
        GuardCallback("taking the input grab", [self] { self->TakeGrab(); });
        return FALSE;
    }

    // The grab goes when a menu of the page takes over, or when the window
    // stops being viewable; it is taken back as soon as nothing else of ours
    // holds one.
    static gboolean GrabBroken(GtkWidget*, GdkEventGrabBroken* event, WebWindowGtk* self)
    {
        if (event->implicit)
            return FALSE;
        GuardCallback("a broken input grab", [self] {
            self->Grabbed = false;
            self->RetryGrabLater();
        });
        return FALSE;
    }

    static gboolean RetryGrab(gpointer data)
    {
        auto* self = static_cast<WebWindowGtk*>(data);
        GuardCallback("taking the input grab again", [self] {
            if (!self->Grabbed && self->IsVisible() && !self->OwnPopupUp())
                self->TakeGrab();
        });
        if (self->Grabbed || !self->IsVisible()) {
            self->GrabRetry = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    static gboolean VisibilityChanged(GtkWidget* widget, GdkEventVisibility* event, WebWindowGtk* self)
    {
        GuardCallback("raising the window", [&] {
            if (self->Topmost && event->state != GDK_VISIBILITY_UNOBSCURED && !self->MessageShown &&
                !self->OwnPopupUp())
                gdk_window_raise(gtk_widget_get_window(widget));
        });
        return FALSE;
    }

    // Close() guards its own work and always ends the run.
    static gboolean Terminate(gpointer data)
    {
        static_cast<WebWindowGtk*>(data)->Close();
        return G_SOURCE_CONTINUE;
    }
};

bool WebWindowGtk::OpenDisplay()
{
    // Grabs, override-redirect windows and the server's screen saver are X
    // matters; on a Wayland desktop the saver runs through XWayland.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr);
}

WebWindowGtk::WebWindowGtk(WebEngine& engine, HostWindow* host, Role role)
    : Engine(engine), Host(host), Kind(role), Loop(g_main_loop_new(nullptr, FALSE))
{
    AddScreenStyle(WindowCss);
    Window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(Window, "websaver-window");
    gtk_widget_add_events(Window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(Window, "map-event", G_CALLBACK(Signals::Mapped), this);
    g_signal_connect(Window, "grab-broken-event", G_CALLBACK(Signals::GrabBroken), this);
    g_signal_connect(Window, "visibility-notify-event", G_CALLBACK(Signals::VisibilityChanged), this);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(Window), column);

    BrowserArea = gtk_overlay_new();
    gtk_widget_set_hexpand(BrowserArea, TRUE);
    gtk_widget_set_vexpand(BrowserArea, TRUE);
    gtk_box_pack_start(GTK_BOX(column), BrowserArea, TRUE, TRUE, 0);
    // The browser controls lie one over the other, the one shown on top and
    // each made later under the others; the curtain covers them all until
    // the first is shown.
    PageArea = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(PageArea), NamedEventBox("websaver-pages"));
    gtk_container_add(GTK_CONTAINER(BrowserArea), PageArea);
    Curtain = NamedEventBox("websaver-curtain");
    gtk_overlay_add_overlay(GTK_OVERLAY(PageArea), Curtain);
    // Made first, so that its page process starts while the rest is built.
    PreparedMain = MakeMainBrowser();
    PreparedMain->StartPageProcess();

    Panel1 = NamedEventBox("websaver-offline");
    gtk_overlay_add_overlay(GTK_OVERLAY(BrowserArea), Panel1);
    // Most runs never show the offline copy: its view is made when it does.
    Cache = std::make_unique<BrowserWebKit>(engine, nullptr, [this](GtkWidget* view) {
        gtk_container_add(GTK_CONTAINER(Panel1), view);
        gtk_widget_show(view);
    });

    Panel2 = NamedEventBox("websaver-status");
    gtk_widget_set_size_request(Panel2, -1, StatusLineHeight);
    StatusLabel = gtk_label_new(" ...");
    gtk_label_set_xalign(GTK_LABEL(StatusLabel), 0);
    // A long address must never widen the window.
    gtk_label_set_ellipsize(GTK_LABEL(StatusLabel), PANGO_ELLIPSIZE_END);
    gtk_container_add(GTK_CONTAINER(Panel2), StatusLabel);
    gtk_box_pack_end(GTK_BOX(column), Panel2, FALSE, FALSE, 0);

    gtk_widget_show_all(column);
    gtk_widget_hide(Panel1);

    if (Kind == Role::Saver) {
        SignalSources[0] = g_unix_signal_add(SIGTERM, Signals::Terminate, this);
        SignalSources[1] = g_unix_signal_add(SIGINT, Signals::Terminate, this);
    }

    if (Host) {
        gtk_widget_realize(Window);
        Host->SetResizedHandler([this] { MaximizeOnPrimaryMonitor(); });
        Host->SetGoneHandler([this] { Close(); });
        if (!Host->Adopt(Window))
            Close();
    }
}

WebWindowGtk::~WebWindowGtk()
{
    ReleaseGrab();
    // The event handler is the saver's: another monitor's window that goes
    // while the saver runs leaves its input filter in place.
    if (Kind == Role::Saver)
        gdk_event_handler_set(Signals::Dispatch, nullptr, nullptr);
    for (guint source : SignalSources)
        if (source != 0)
            g_source_remove(source);
    PreparedMain.reset();
    Cache.reset();
    if (Host)
        Host->DestroyAdopted();
    else
        gtk_widget_destroy(Window);
    g_main_loop_unref(Loop);
}

void WebWindowGtk::SetBrowserEvents(BrowserEvents& events)
{
    Cache->SetEvents(events);
}

void WebWindowGtk::DetachLogic()
{
    if (Kind == Role::Saver)
        gdk_event_handler_set(Signals::Dispatch, nullptr, nullptr);
    Filter = nullptr;
    CloseHandler = nullptr;
    Cache->ClearEvents();
}

void WebWindowGtk::Run()
{
    if (Closing)
        return;
    gtk_widget_show(Window);
    g_main_loop_run(Loop);
}

void WebWindowGtk::Show()
{
    gtk_widget_show(Window);
}

void WebWindowGtk::MaximizeOnPrimaryMonitor()
{
    if (Host) {
        PlaceAt(0, 0, Host->Width(), Host->Height());
        return;
    }
    const std::vector<MonitorRect> monitors = DisplayMonitors();
    if (monitors.empty())
        return;
    const MonitorRect& primary = monitors.front();
    PlaceAt(primary.X, primary.Y, primary.Width, primary.Height);
}

void WebWindowGtk::PlaceAt(int left, int top, int width, int height)
{
    gtk_window_move(GTK_WINDOW(Window), left, top);
    gtk_window_resize(GTK_WINDOW(Window), width, height);
}

void WebWindowGtk::MakeTopmost()
{
    // Inside a host the stacking is its owner's; on the root window the
    // saver is the desktop's background.
    if (Host) {
        if (Host->IsRoot() && gtk_widget_get_window(Window))
            gdk_window_lower(gtk_widget_get_window(Window));
        return;
    }
    Topmost = true;
    if (GdkWindow* window = gtk_widget_get_window(Window))
        gdk_window_raise(window);
}

bool WebWindowGtk::IsVisible() const
{
    return gtk_widget_get_visible(Window);
}

void WebWindowGtk::Hide()
{
    ReleaseGrab();
    gtk_widget_hide(Window);
    gdk_display_flush(gtk_widget_get_display(Window));
}

void WebWindowGtk::Close()
{
    if (Closing)
        return;
    Closing = true;
    // A saver that cannot be left is the worst it can do: whatever the close
    // handler throws, the window goes, the grab is released and the run ends.
    if (CloseHandler)
        GuardCallback("closing the saver", CloseHandler);
    Hide();
    g_main_loop_quit(Loop);
}

bool WebWindowGtk::CrossingOfAPointerAtRest(const GdkEvent* event)
{
    if (event->type == GDK_MOTION_NOTIFY) {
        PointerAt = {event->motion.x_root, event->motion.y_root};
        return false;
    }
    if (event->type != GDK_ENTER_NOTIFY && event->type != GDK_LEAVE_NOTIFY)
        return false;
    const double x = event->crossing.x_root, y = event->crossing.y_root;
    const bool atRest = PointerAt && PointerAt->first == x && PointerAt->second == y;
    PointerAt = {x, y};
    // A page shown in place of another comes to lie under a pointer that has
    // not moved: its view hears that the pointer entered it, and the engine
    // would hand the page a mouse move that no one made (a video player
    // would show its controls at every page change).
    GtkWidget* widget = gtk_get_event_widget(const_cast<GdkEvent*>(event));
    return atRest && widget && WEBKIT_IS_WEB_VIEW(widget);
}

void WebWindowGtk::InstallInputFilter(std::function<bool(const InputEvent&)> filter)
{
    GdkDisplay* display = gtk_widget_get_display(Window);
    gint x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
    PointerAt = {x, y};
    Filter = std::move(filter);
    gdk_event_handler_set(Signals::Event, this, nullptr);
}

std::unique_ptr<BrowserWebKit> WebWindowGtk::MakeMainBrowser()
{
    auto browser = std::make_unique<BrowserWebKit>(Engine, nullptr);
    // Under every other control: on the screen and drawing, so that its page
    // is complete once it is shown, but out of sight.
    gtk_overlay_add_overlay(GTK_OVERLAY(PageArea), browser->Widget());
    gtk_overlay_reorder_overlay(GTK_OVERLAY(PageArea), browser->Widget(), 0);
    gtk_widget_show(browser->Widget());
    return browser;
}

std::unique_ptr<Browser> WebWindowGtk::CreateMainBrowser(BrowserEvents& events)
{
    std::unique_ptr<BrowserWebKit> browser = PreparedMain ? std::move(PreparedMain) : MakeMainBrowser();
    browser->SetEvents(events);
    return browser;
}

void WebWindowGtk::ShowBrowser(Browser& browser)
{
    GtkWidget* view = static_cast<BrowserWebKit&>(browser).Widget();
    gtk_overlay_reorder_overlay(GTK_OVERLAY(PageArea), view, -1);
    if (Curtain) {
        gtk_widget_destroy(Curtain);
        Curtain = nullptr;
    }
    // Keys the saver lets through go to the page shown.
    gtk_widget_grab_focus(view);
    // What start-up or the page before freed stays resident in the heap's
    // free lists, nearly 2 MB after the first page, for as long as the saver
    // runs; a page on the screen is the moment nothing is being built.
    malloc_trim(0);
}

Browser& WebWindowGtk::CacheIE()
{
    return *Cache;
}

void WebWindowGtk::SetOfflinePanelVisible(bool visible)
{
    gtk_widget_set_visible(Panel1, visible);
}

void WebWindowGtk::SetStatusLineVisible(bool visible)
{
    gtk_widget_set_visible(Panel2, visible);
}

void WebWindowGtk::SetStatusText(const std::string& text)
{
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gtk_label_set_text(GTK_LABEL(StatusLabel), valid);
    g_free(valid);
}

void WebWindowGtk::ShowMessageBox(const std::string& text, const std::string& caption)
{
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // The window must not cover the message it is waiting for.
    MessageShown = true;
    gtk_dialog_run(GTK_DIALOG(dialog));
    MessageShown = false;
    gtk_widget_destroy(dialog);
}

void WebWindowGtk::SetCursorHidden(bool hidden)
{
    CursorHidden = hidden;
    GdkDisplay* display = gtk_widget_get_display(Window);
    GdkCursor* blank = hidden ? gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR) : nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data)))
            gdk_window_set_cursor(window, blank);
    g_list_free(windows);
    if (blank)
        g_object_unref(blank);
    // The page sets cursors of its own on its part of the window; only the
    // grab's cursor overrides them all.
    if (Grabbed) {
        ReleaseGrab();
        TakeGrab();
    }
}

void WebWindowGtk::TakeGrab()
{
    // A host's owner holds the grabs itself; taking them would lock it out.
    // Another monitor's window would take the grab from the saver's own.
    if (Host || Kind == Role::OtherMonitor)
        return;
    GdkWindow* window = gtk_widget_get_window(Window);
    if (!window || !gtk_widget_get_mapped(Window))
        return;
    GdkDisplay* display = gtk_widget_get_display(Window);
    GdkCursor* cursor = CursorHidden ? gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR) : nullptr;
    Grabbed = gdk_seat_grab(gdk_display_get_default_seat(display), window, GDK_SEAT_CAPABILITY_ALL, TRUE, cursor,
                            nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS;
    if (cursor)
        g_object_unref(cursor);
    // Another program may hold a grab right now (a menu that is open); the
    // saver keeps trying while it is shown.
    if (!Grabbed)
        RetryGrabLater();
}

void WebWindowGtk::RetryGrabLater()
{
    if (GrabRetry == 0 && !Closing)
        GrabRetry = g_timeout_add(GrabRetryMs, Signals::RetryGrab, this);
}

void WebWindowGtk::ReleaseGrab()
{
    if (GrabRetry != 0)
        g_source_remove(GrabRetry);
    GrabRetry = 0;
    if (!Grabbed)
        return;
    Grabbed = false;
    GdkDisplay* display = gtk_widget_get_display(Window);
    gdk_seat_ungrab(gdk_display_get_default_seat(display));
    gdk_display_flush(display);
}

bool WebWindowGtk::OwnPopupUp() const
{
    // Another monitor's window sees the saver's own grab on the pointer; a
    // menu of its page shows as a GTK grab.
    if (Kind == Role::OtherMonitor)
        return gtk_grab_get_current() != nullptr;
    GdkDisplay* display = gtk_widget_get_display(Window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    return !Grabbed && pointer && gdk_display_device_is_grabbed(display, pointer);
}

} // namespace websaver::platform
