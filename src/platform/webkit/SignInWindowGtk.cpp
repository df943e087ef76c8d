/*
 * Shows a browser window with back and reload buttons, an address entry, a web view and a status
 * line, and runs it in a main loop of its own. User actions and page changes go through
 * Signals::Deliver to the SignInEvents given to Run, and the window's public methods carry out
 * what the receiver decides. Two things are handled here without it: the link under the pointer
 * and the pop-up windows of a page. OpenDisplay must succeed before a window is constructed; Run
 * then blocks until Close hides the window and quits the loop.
 */
#include "platform/webkit/SignInWindowGtk.h"

#include "platform/webkit/WebEngine.h"
#include "system/CallbackGuard.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

namespace websaver::platform {

namespace {

constexpr int WindowWidth = 1024;
constexpr int WindowHeight = 768;
constexpr int PopupWidth = 640;
constexpr int PopupHeight = 720;

GtkWidget* IconButton(const char* icon, const char* tip)
{
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(button, tip);
    return button;
}

// Keeps a pop-up's window title in step with its page; a page without a title gives an empty one.
void SetWindowTitle(WebKitWebView* view, GParamSpec*, gpointer window)
{
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

} // namespace

// The static functions that GTK, WebKit and GLib call back, with the window as their user data.
struct SignInWindowGtk::Signals {
    template <typename Handler>
    static void Deliver(SignInWindowGtk* self, const char* where, Handler&& handler)
    {
        // Events is null until Run, so signals raised while the window is being built go nowhere,
        // and those that arrive after Close are dropped as well.
        if (self->Events && !self->Closed)
            GuardCallback(where, [&] { handler(*self->Events); });
    }

    static void AddressActivated(GtkEntry* entry, SignInWindowGtk* self)
    {
        // Copied, because the entry owns its text and the receiver may replace it through
        // SetAddressText while handling the event.
        const std::string text = gtk_entry_get_text(entry);
        Deliver(self, "opening an address", [&](SignInEvents& events) { events.AddressEntryActivate(text); });
    }

    static void BackClicked(GtkButton*, SignInWindowGtk* self)
    {
        Deliver(self, "going back", [](SignInEvents& events) { events.BackButtonClick(); });
    }

    static void ReloadClicked(GtkButton*, SignInWindowGtk* self)
    {
        Deliver(self, "reloading", [](SignInEvents& events) { events.ReloadButtonClick(); });
    }

    static void UriChanged(WebKitWebView* view, GParamSpec*, SignInWindowGtk* self)
    {
        // The address is null before the first load, and is reported as empty text then.
        const char* uri = webkit_web_view_get_uri(view);
        const bool back = webkit_web_view_can_go_back(view);
        Deliver(self, "showing the address", [&](SignInEvents& events) { events.PageChanged(uri ? uri : "", back); });
    }

    // Going back becomes possible once the new page has committed.
    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, SignInWindowGtk* self)
    {
        if (event == WEBKIT_LOAD_COMMITTED)
            UriChanged(view, nullptr, self);
    }

    static void TitleChanged(WebKitWebView* view, GParamSpec*, SignInWindowGtk* self)
    {
        const char* title = webkit_web_view_get_title(view);
        Deliver(self, "showing the title", [&](SignInEvents& events) { events.TitleChanged(title ? title : ""); });
    }

    static void MouseTargetChanged(WebKitWebView*, WebKitHitTestResult* target, guint, SignInWindowGtk* self)
    {
        // Off a link the text is empty, which clears the status line of the link shown before.
        const char* link =
            webkit_hit_test_result_context_is_link(target) ? webkit_hit_test_result_get_link_uri(target) : nullptr;
        self->SetStatusText(link ? link : "");
    }

    // A sign-in often opens a window of the site or of a sign-in provider:
    // it opens as a browser would open it, shares the page's process and
    // site data, and closes when the page closes it.
    static GtkWidget* Create(WebKitWebView* opener, WebKitNavigationAction*, SignInWindowGtk* self)
    {
        // WebKit loads the requested page into the view returned from here, so no address is
        // loaded by hand.
        GtkWidget* view = webkit_web_view_new_with_related_view(opener);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Every pop-up hangs on the main window, even one opened by another pop-up, and is
        // destroyed along with it.
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(self->Window));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
        gtk_window_set_default_size(GTK_WINDOW(window), PopupWidth, PopupHeight);
        gtk_container_add(GTK_CONTAINER(window), view);
        // The window stays hidden until WebKit reports the view ready to show.
        g_signal_connect_swapped(view, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
        g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
        g_signal_connect(view, "notify::title", G_CALLBACK(SetWindowTitle), window);
        // Lets a pop-up open further pop-ups in the same way.
        g_signal_connect(view, "create", G_CALLBACK(Create), self);
        return view;
    }

    // Ctrl+L takes the keyboard to the address entry, as in a browser.
    static gboolean KeyPressed(GtkWidget*, GdkEventKey* event, SignInWindowGtk* self)
    {
        // Both key values are tested because Shift or Caps Lock turns l into L.
        if ((event->state & GDK_CONTROL_MASK) == 0 || (event->keyval != GDK_KEY_l && event->keyval != GDK_KEY_L))
            return FALSE;
        self->FocusAddressEntry();
        // TRUE ends the handling here, so the page never sees the shortcut.
        return TRUE;
    }

    static gboolean DeleteRequested(GtkWidget*, GdkEvent*, SignInWindowGtk* self)
    {
        GuardCallback("closing the sign-in window", [self] { self->Close(); });
        // TRUE keeps GTK from destroying the window, whose widgets stay in use until the
        // destructor.
        return TRUE;
    }

    static gboolean Terminate(gpointer data)
    {
        GuardCallback("closing the sign-in window", [data] { static_cast<SignInWindowGtk*>(data)->Close(); });
        // The source stays installed, since the destructor removes both signal sources by their
        // ids.
        return G_SOURCE_CONTINUE;
    }
};

bool SignInWindowGtk::OpenDisplay()
{
    // Reports a missing display as false, where gtk_init would end the program.
    return gtk_init_check(nullptr, nullptr);
}

SignInWindowGtk::SignInWindowGtk(WebEngine& engine) : Loop(g_main_loop_new(nullptr, FALSE))
{
    Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(Window, "websaver-sign-in");
    gtk_window_set_default_size(GTK_WINDOW(Window), WindowWidth, WindowHeight);
    gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
    g_signal_connect(Window, "delete-event", G_CALLBACK(Signals::DeleteRequested), this);
    g_signal_connect(Window, "key-press-event", G_CALLBACK(Signals::KeyPressed), this);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(Window), column);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
    gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
    BackButton = IconButton("go-previous-symbolic", "Back");
    g_signal_connect(BackButton, "clicked", G_CALLBACK(Signals::BackClicked), this);
    gtk_box_pack_start(GTK_BOX(bar), BackButton, FALSE, FALSE, 0);
    GtkWidget* reload = IconButton("view-refresh-symbolic", "Reload");
    g_signal_connect(reload, "clicked", G_CALLBACK(Signals::ReloadClicked), this);
    gtk_box_pack_start(GTK_BOX(bar), reload, FALSE, FALSE, 0);
    AddressEntry = gtk_entry_new();
    gtk_entry_set_input_purpose(GTK_ENTRY(AddressEntry), GTK_INPUT_PURPOSE_URL);
    gtk_entry_set_placeholder_text(GTK_ENTRY(AddressEntry), "The address of the site to sign in to");
    g_signal_connect(AddressEntry, "activate", G_CALLBACK(Signals::AddressActivated), this);
    gtk_box_pack_start(GTK_BOX(bar), AddressEntry, TRUE, TRUE, 0);

    WebKitSettings* settings = webkit_settings_new();
    // Without acceleration in the engine, the view is told never to use it.
    if (!engine.Accelerated())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    View = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.Context(), "settings", settings, nullptr));
    g_object_unref(settings);
    // The window owns this reference in addition to the container's, so View remains valid until
    // the destructor releases it.
    g_object_ref_sink(View);
    gtk_widget_set_vexpand(GTK_WIDGET(View), TRUE);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(View), TRUE, TRUE, 0);
    g_signal_connect(View, "notify::uri", G_CALLBACK(Signals::UriChanged), this);
    g_signal_connect(View, "load-changed", G_CALLBACK(Signals::LoadChanged), this);
    g_signal_connect(View, "notify::title", G_CALLBACK(Signals::TitleChanged), this);
    g_signal_connect(View, "mouse-target-changed", G_CALLBACK(Signals::MouseTargetChanged), this);
    g_signal_connect(View, "create", G_CALLBACK(Signals::Create), this);

    StatusLabel = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(StatusLabel), 0);
    gtk_label_set_ellipsize(GTK_LABEL(StatusLabel), PANGO_ELLIPSIZE_END);
    gtk_widget_set_margin_start(StatusLabel, 4);
    gtk_box_pack_end(GTK_BOX(column), StatusLabel, FALSE, FALSE, 0);
    // Shows the contents but not the window itself, which appears only in Run.
    gtk_widget_show_all(column);

    // GLib delivers these from the main loop rather than inside a signal handler, so Terminate may
    // call GTK.
    SignalSources[0] = g_unix_signal_add(SIGTERM, Signals::Terminate, this);
    SignalSources[1] = g_unix_signal_add(SIGINT, Signals::Terminate, this);
}

SignInWindowGtk::~SignInWindowGtk()
{
    // Removed first, as a signal source left behind would call Close on a deleted window.
    for (guint source : SignalSources)
        g_source_remove(source);
    // The view outlives the window's destruction by its own reference, so its handlers are cut off
    // before that can make it emit signals to this object.
    g_signal_handlers_disconnect_by_data(View, this);
    gtk_widget_destroy(Window);
    g_object_unref(View);
    g_main_loop_unref(Loop);
}

void SignInWindowGtk::Run(SignInEvents& events)
{
    Events = &events;
    // FormShow comes before the window is shown, so the receiver can set the caption and address
    // without the user seeing them change.
    GuardCallback("opening the sign-in window", [&events] { events.FormShow(); });
    gtk_widget_show(Window);
    g_main_loop_run(Loop);
}

void SignInWindowGtk::Close()
{
    // The close button and both signals lead here, and only the first call has an effect.
    if (Closed)
        return;
    Closed = true;
    gtk_widget_hide(Window);
    g_main_loop_quit(Loop);
}

void SignInWindowGtk::SetCaption(const std::string& caption)
{
    gtk_window_set_title(GTK_WINDOW(Window), caption.c_str());
}

void SignInWindowGtk::SetAddressText(const std::string& text)
{
    // GTK accepts only valid UTF-8, so each invalid byte is replaced by U+FFFD: "a", the byte 0xFF
    // and "b" become three characters.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gtk_entry_set_text(GTK_ENTRY(AddressEntry), valid);
    g_free(valid);
}

void SignInWindowGtk::FocusAddressEntry()
{
    gtk_widget_grab_focus(AddressEntry);
}

void SignInWindowGtk::SetBackEnabled(bool enabled)
{
    gtk_widget_set_sensitive(BackButton, enabled);
}

void SignInWindowGtk::SetStatusText(const std::string& text)
{
    // A link address comes from the page, so it gets the same UTF-8 repair as the address entry.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gtk_label_set_text(GTK_LABEL(StatusLabel), valid);
    g_free(valid);
}

void SignInWindowGtk::Navigate(const std::string& address)
{
    // The address is passed on as given; a missing scheme is not added here.
    webkit_web_view_load_uri(View, address.c_str());
    // Moves the keyboard from the address entry to the page, ready for typing into a form.
    gtk_widget_grab_focus(GTK_WIDGET(View));
}

void SignInWindowGtk::GoBack()
{
    webkit_web_view_go_back(View);
}

void SignInWindowGtk::Reload()
{
    webkit_web_view_reload(View);
}

} // namespace websaver::platform
