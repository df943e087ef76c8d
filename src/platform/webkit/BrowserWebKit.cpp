#include "platform/webkit/BrowserWebKit.h"

#include "platform/glib/FileUri.h"
#include "platform/webkit/PageSnapshotWebKit.h"
#include "platform/webkit/WebEngine.h"
#include "platform/webkit_extension/PageMessages.h"
#include "system/CallbackGuard.h"

#include <webkit2/webkit2.h>

#include <cmath>
#include <memory>

namespace websaver::platform {

namespace {

bool IsLocalUri(const char* uri)
{
    return g_str_has_prefix(uri, "file:") || g_str_has_prefix(uri, "about:") || g_str_has_prefix(uri, "data:") ||
           g_str_has_prefix(uri, "blob:");
}

const char* TerminationReason(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "ended by the saver";
    }
    return "for an unknown reason";
}

class ScriptDialogWebKit final : public ScriptDialog {
public:
    explicit ScriptDialogWebKit(WebKitScriptDialog* dialog) : Dialog(dialog) {}

    // Closing answers the dialog the way dismissing it would: a confirmation
    // is declined and a prompt gives nothing. A page that asks before it is
    // left is left, so that no page can hold up the sequence.
    void Close() override
    {
        switch (webkit_script_dialog_get_dialog_type(Dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(Dialog, FALSE);
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(Dialog, TRUE);
            break;
        case WEBKIT_SCRIPT_DIALOG_ALERT:
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            break;
        }
        Closed = true;
    }
    bool WasClosed() const { return Closed; }

private:
    WebKitScriptDialog* Dialog;
    bool Closed = false;
};

void SetPopupTitle(WebKitWebView* view, GParamSpec*, gpointer window)
{
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

} // namespace

// The engine's signals, translated into the control's events.
struct BrowserWebKit::Signals {
    // A handler that fails loses this one event, here and nowhere else.
    template <typename Handler>
    static void Deliver(BrowserWebKit* self, Handler&& handler)
    {
        if (self->Events)
            GuardCallback("a browser event", [&] { handler(*self->Events); });
    }

    static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, BrowserWebKit* self)
    {
        if (self->StartingProcess)
            return;
        if (event == WEBKIT_LOAD_STARTED) {
            self->LoadCancelled = false;
            self->LoadFailedNow = false;
            Deliver(self, [self](BrowserEvents& events) { events.EmbeddedWB1DownloadBegin(*self); });
        } else if (event == WEBKIT_LOAD_FINISHED) {
            // A failed load finishes too, right after its failure is
            // reported, so its end counts here once.
            const bool cancelled = self->LoadCancelled;
            self->LoadCancelled = false;
            if (!cancelled && !self->LoadFailedNow)
                self->LoadFailures.Clear(log::MaskAddress(self->LocationURL()));
            self->Engine.FindPageProcesses();
            if (!cancelled)
                Deliver(self, [self](BrowserEvents& events) { events.IE1DocumentComplete(*self); });
        }
    }

    static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, BrowserWebKit* self)
    {
        if (self->StartingProcess)
            return FALSE;
        self->LoadCancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
        if (self->LoadCancelled)
            return FALSE;
        self->LoadFailedNow = true;
        // A page whose site stays down fails at every turn of the sequence.
        const std::string address = log::MaskAddress(uri ? uri : "");
        const std::string kind = std::string(g_quark_to_string(error->domain)) + ":" + std::to_string(error->code);
        if (self->LoadFailures.ShouldWarn(address, kind))
            log::Warning("page failed to load: %s: %s", address.c_str(), error->message);
        else
            log::Debug("page failed to load again: %s: %s", address.c_str(), error->message);
        return FALSE; // the engine's error page shows what went wrong
    }

    static GtkWidget* Create(WebKitWebView* view, WebKitNavigationAction*, BrowserWebKit* self)
    {
        bool cancel = false;
        Deliver(self, [self, &cancel](BrowserEvents& events) { events.IE1NewWindow2(*self, cancel); });
        // One pop-up at a time: a page that opens windows in a loop gets one.
        if (cancel || self->Popup)
            return nullptr;
        return OpenPopup(view, self);
    }

    // A pop-up the page may open: a plain browser window of its own, as a
    // browser would open it, sharing the page's process, settings and
    // content rules, and answered as the page is: offline it goes nowhere
    // off this machine, in silent mode it opens no dialog. It lives until
    // the page closes it or its opener goes; its own pop-ups are refused.
    static GtkWidget* OpenPopup(WebKitWebView* opener, BrowserWebKit* self)
    {
        GtkWidget* view = webkit_web_view_new_with_related_view(opener);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
        gtk_container_add(GTK_CONTAINER(window), view);
        g_signal_connect_swapped(view, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
        g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
        g_signal_connect(view, "notify::title", G_CALLBACK(SetPopupTitle), window);
        ConnectRefusals(view, self);
        g_signal_connect(window, "destroy", G_CALLBACK(PopupGone), self);
        self->Popup = window;
        return view;
    }

    static void PopupGone(GtkWidget*, BrowserWebKit* self) { self->Popup = nullptr; }

    // The answers that keep a view offline and silent as its options say,
    // and its dialogs from waiting for the user.
    static void ConnectRefusals(GtkWidget* view, BrowserWebKit* self)
    {
        g_signal_connect(view, "script-dialog", G_CALLBACK(ScriptDialog), self);
        g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicy), self);
        g_signal_connect(view, "authenticate",
                         G_CALLBACK((RefuseWhenSilent<WebKitAuthenticationRequest,
                                                      webkit_authentication_request_cancel>)),
                         self);
        g_signal_connect(view, "permission-request",
                         G_CALLBACK((RefuseWhenSilent<WebKitPermissionRequest, webkit_permission_request_deny>)),
                         self);
        g_signal_connect(view, "run-file-chooser",
                         G_CALLBACK((RefuseWhenSilent<WebKitFileChooserRequest,
                                                      webkit_file_chooser_request_cancel>)),
                         self);
        g_signal_connect(view, "run-color-chooser",
                         G_CALLBACK((RefuseWhenSilent<WebKitColorChooserRequest,
                                                      webkit_color_chooser_request_cancel>)),
                         self);
        g_signal_connect(view, "print", G_CALLBACK(Print), self);
        g_signal_connect(view, "context-menu", G_CALLBACK(ContextMenu), self);
    }

    static gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, BrowserWebKit* self)
    {
        ScriptDialogWebKit shown(dialog);
        Deliver(self, [self, &shown](BrowserEvents& events) { events.IE1ShowDialog(*self, shown); });
        // A dialog the window did not close is shown by the engine as usual.
        return shown.WasClosed();
    }

    static void MouseTargetChanged(WebKitWebView*, WebKitHitTestResult* target, guint, BrowserWebKit* self)
    {
        if (webkit_hit_test_result_context_is_link(target)) {
            self->HoveringLink = true;
            const char* link = webkit_hit_test_result_get_link_uri(target);
            Deliver(self, [self, link](BrowserEvents& events) { events.IE1StatusTextChange(*self, link ? link : ""); });
        } else if (self->HoveringLink) {
            self->HoveringLink = false;
            Deliver(self, [self](BrowserEvents& events) { events.IE1StatusTextChange(*self, ""); });
        }
    }

    static void TitleChanged(WebKitWebView* view, GParamSpec*, BrowserWebKit* self)
    {
        if (self->StartingProcess)
            return;
        const char* title = webkit_web_view_get_title(view);
        Deliver(self, [self, title](BrowserEvents& events) { events.IE1StatusTextChange(*self, title ? title : ""); });
    }

    static void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, BrowserWebKit* self)
    {
        self->LoadCancelled = false;
        if (self->Recycling) {
            log::Debug("page process replaced: the page processes hold too much memory");
            return;
        }
        log::Warning("page process ended (%s) while showing %s", TerminationReason(reason),
                     log::MaskAddress(webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "").c_str());
        Deliver(self, [self](BrowserEvents& events) { events.WebProcessTerminated(*self); });
    }

    // A page that spins in a script holds its process, and no navigation gets
    // through to it. The engine notices within seconds; ending the process
    // frees the control, and the next page starts a fresh one.
    static void ResponsivenessChanged(WebKitWebView* view, GParamSpec*, BrowserWebKit*)
    {
        if (!webkit_web_view_get_is_web_process_responsive(view)) {
            log::Warning("page process stopped answering; ending it");
            webkit_web_view_terminate_web_process(view);
        }
    }

    // Offline, a page cannot go anywhere off this machine: the filter blocks
    // what it loads, and this refuses where it navigates.
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 BrowserWebKit* self)
    {
        // The empty document that starts the page process is always decided
        // on first, and the engine finishes or drops it before it decides on
        // the next navigation: from then on, events are the pages' own.
        if (self->StartingProcess && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            ++self->StartingNavigations == 2)
            self->StartingProcess = false;
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !self->Offline())
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (IsLocalUri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // The saver is black wherever no page is, a blank page included; any
    // other document gets the engine's usual white under it.
    static void DocumentCommitted(WebKitWebView* view, WebKitLoadEvent event, BrowserWebKit* self)
    {
        if (event != WEBKIT_LOAD_COMMITTED || self->StartingProcess)
            return;
        self->Committed = true;
        GuardCallback("colouring a blank page", [view] {
            const bool blank = g_strcmp0(webkit_web_view_get_uri(view), "about:blank") == 0;
            const GdkRGBA background{blank ? 0.0 : 1.0, blank ? 0.0 : 1.0, blank ? 0.0 : 1.0, 1.0};
            webkit_web_view_set_background_color(view, &background);
        });
    }

    // A wait for the document shown now to be drawn. Its answer counts only
    // while the control shows that document: one that comes after the
    // control went on to another page belongs to the page before.
    struct DrawnWait {
        BrowserWebKit* Control;
        unsigned Navigation;
    };

    // The page extension's answer: the frame awaited has been drawn. A page
    // it could not ask, or that went before its frame, is painted for a
    // snapshot instead.
    static void FrameDrawn(GObject* view, GAsyncResult* result, gpointer data)
    {
        const std::unique_ptr<DrawnWait> wait(static_cast<DrawnWait*>(data));
        GError* error = nullptr;
        if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error))
            g_object_unref(reply);
        const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const bool drawn = !error;
        if (error && !gone)
            log::Debug("the page's frame clock cannot be asked (%s); waiting for a painted snapshot", error->message);
        if (error)
            g_error_free(error);
        BrowserWebKit* self = wait->Control;
        if (gone || wait->Navigation != self->Navigations)
            return;
        if (drawn)
            Deliver(self, [self](BrowserEvents& events) { events.DocumentDrawn(*self); });
        else
            GuardCallback("waiting for a painted page", [self] { self->NotifyWhenPainted(); });
    }

    static void Painted(GObject* view, GAsyncResult* result, gpointer data)
    {
        const std::unique_ptr<DrawnWait> wait(static_cast<DrawnWait*>(data));
        GError* error = nullptr;
        if (cairo_surface_t* snapshot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error))
            cairo_surface_destroy(snapshot);
        const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error)
            g_error_free(error);
        // A snapshot that failed still means the engine is done with the
        // page for now: nothing better will come.
        BrowserWebKit* self = wait->Control;
        if (!gone && wait->Navigation == self->Navigations)
            Deliver(self, [self](BrowserEvents& events) { events.DocumentDrawn(*self); });
    }

    static void SizeAllocated(GtkWidget*, GdkRectangle*, BrowserWebKit* self)
    {
        GuardCallback("fitting the page to its width", [self] { self->FitToWidth(); });
    }

    // The engine's context menu offers going back, reloading, opening links
    // elsewhere and saving files, all of which would take the page out of the
    // saver's hands, and it grabs the input while it is open.
    static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, BrowserWebKit*)
    {
        return TRUE;
    }

    // In silent mode nothing a page does may open a dialog: a request for
    // credentials, a permission, a file or a colour is answered no at once.
    // Certificate errors need nothing here: the engine fails such loads
    // without asking.
    template <typename Request, void (*Refuse)(Request*)>
    static gboolean RefuseWhenSilent(WebKitWebView*, Request* request, BrowserWebKit* self)
    {
        if (!self->Silent())
            return FALSE;
        Refuse(request);
        return TRUE;
    }
    // Printing is refused by taking the request.
    static gboolean Print(WebKitWebView*, WebKitPrintOperation*, BrowserWebKit* self)
    {
        return self->Silent();
    }
};

BrowserWebKit::BrowserWebKit(WebEngine& engine, BrowserEvents* events, Placement placeLater)
    : Engine(engine), Events(events), PlaceLater(std::move(placeLater)), Cancellable(g_cancellable_new())
{
    if (!PlaceLater)
        MakeView();
}

void BrowserWebKit::MakeView()
{
    if (View)
        return;
    WebKitSettings* settings = webkit_settings_new();
    if (!Engine.Accelerated())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Every pop-up a page asks for reaches the window, which decides; the
    // engine's own blocker would refuse those opened without a click.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    View = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", Engine.Context(), "settings", settings,
                                        "user-content-manager", content, nullptr));
    g_object_ref_sink(View);
    g_object_unref(content);
    g_object_unref(settings);
    // Black until its first document commits: a control shown before then
    // (the offline panel as it opens a blank page) must not flash white.
    const GdkRGBA black{0.0, 0.0, 0.0, 1.0};
    webkit_web_view_set_background_color(View, &black);

    g_signal_connect(View, "load-changed", G_CALLBACK(Signals::LoadChanged), this);
    g_signal_connect(View, "load-failed", G_CALLBACK(Signals::LoadFailed), this);
    g_signal_connect(View, "load-changed", G_CALLBACK(Signals::DocumentCommitted), this);
    g_signal_connect(View, "create", G_CALLBACK(Signals::Create), this);
    g_signal_connect(View, "mouse-target-changed", G_CALLBACK(Signals::MouseTargetChanged), this);
    g_signal_connect(View, "notify::title", G_CALLBACK(Signals::TitleChanged), this);
    g_signal_connect(View, "web-process-terminated", G_CALLBACK(Signals::ProcessTerminated), this);
    g_signal_connect(View, "notify::is-web-process-responsive", G_CALLBACK(Signals::ResponsivenessChanged), this);
    g_signal_connect_after(View, "size-allocate", G_CALLBACK(Signals::SizeAllocated), this);
    Signals::ConnectRefusals(GTK_WIDGET(View), this);

    // Options set before the view was made.
    if (PlaceLater) {
        ApplyOptions();
        PlaceLater(GTK_WIDGET(View));
    }
}

BrowserWebKit::~BrowserWebKit()
{
    // A frame or snapshot still awaited reports to nobody.
    g_cancellable_cancel(Cancellable);
    g_object_unref(Cancellable);
    if (!View)
        return;
    // Destroying a view that is loading reports the cancelled load; nothing
    // may reach this object any more.
    g_signal_handlers_disconnect_by_data(View, this);
    // The pop-up's answers depend on this control.
    if (Popup) {
        g_signal_handlers_disconnect_by_data(Popup, this);
        g_signal_handlers_disconnect_by_data(gtk_bin_get_child(GTK_BIN(Popup)), this);
        gtk_widget_destroy(Popup);
    }
    gtk_widget_destroy(GTK_WIDGET(View));
    g_object_unref(View);
}

GtkWidget* BrowserWebKit::Widget()
{
    MakeView();
    return GTK_WIDGET(View);
}

void BrowserWebKit::StartPageProcess()
{
    MakeView();
    // An empty document needs the process. Running a script would start it
    // too, but would also start the script engine in this process, for
    // nothing. The document's own events never reach the window.
    StartingProcess = true;
    StartingNavigations = 0;
    webkit_web_view_load_html(View, "", nullptr);
}

void BrowserWebKit::Navigate(const std::string& address)
{
    if (address.find_first_not_of(" \t") == std::string::npos)
        return;
    MakeView();
    // A page process that has grown far beyond what pages need is replaced
    // before the next page: memory stays bounded over a long rotation, and a
    // page that swamps its process cannot hold up the page after it. The
    // engine ends the process at once; the load below starts a fresh one.
    if (webkit_web_view_get_uri(View) && Engine.PageProcessesOversized()) {
        Recycling = true;
        webkit_web_view_terminate_web_process(View);
        Recycling = false;
    }
    Committed = false;
    ++Navigations;
    // A Windows drive path has no file:// form here; the engine then reports
    // the address as one it cannot load.
    webkit_web_view_load_uri(View, FileUriOf(address).c_str());
}

std::string BrowserWebKit::LocationURL() const
{
    const char* uri = View ? webkit_web_view_get_uri(View) : nullptr;
    return uri ? uri : "";
}

DocumentResponse BrowserWebKit::Response() const
{
    return View ? MainDocumentResponse(View) : DocumentResponse{};
}

void BrowserWebKit::SaveSnapshot(const std::string& path, SnapshotDone done)
{
    MakeView();
    SaveMhtmlSnapshot(View, path, std::move(done));
}

void BrowserWebKit::NotifyWhenDrawn()
{
    MakeView();
    // The page's frame clock is asked by a script, in the page's process.
    if (ScriptsOff()) {
        NotifyWhenPainted();
        return;
    }
    webkit_web_view_send_message_to_page(View, webkit_user_message_new(page_messages::WhenDrawn, nullptr),
                                         Cancellable, Signals::FrameDrawn,
                                         new Signals::DrawnWait{this, Navigations});
}

void BrowserWebKit::NotifyWhenPainted()
{
    webkit_web_view_get_snapshot(View, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, Cancellable,
                                 Signals::Painted, new Signals::DrawnWait{this, Navigations});
}

void BrowserWebKit::ScrollThrough(int32_t pauseMs, int32_t scrollMs)
{
    MakeView();
    // Scrolling is a script's, in the page's process: without scripts the
    // page stays at its top.
    if (ScriptsOff())
        return;
    webkit_web_view_send_message_to_page(
        View,
        webkit_user_message_new(page_messages::ScrollThrough,
                                g_variant_new(page_messages::ScrollThroughParameters, pauseMs, scrollMs)),
        nullptr, nullptr, nullptr);
}

void BrowserWebKit::FitToWidth()
{
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(View));
    // The view's width is in the toolkit's units, which are CSS pixels at a
    // zoom of 1 whatever the screen's scale: the zoom alone fits the page.
    const double zoom = Current.DesignWidth > 0 && width > 1 ? double(width) / Current.DesignWidth : 1.0;
    if (std::abs(webkit_web_view_get_zoom_level(View) - zoom) > 1e-9)
        webkit_web_view_set_zoom_level(View, zoom);
}

bool BrowserWebKit::Offline() const
{
    return Current.Offline || Current.Download.contains(DownloadOption::ForceOfflineMode) ||
           Current.Download.contains(DownloadOption::WorkOffline);
}

void BrowserWebKit::SetOptions(const BrowserOptions& options)
{
    Current = options;
    if (View)
        ApplyOptions();
}

void BrowserWebKit::ApplyOptions()
{
    const std::set<DownloadOption>& download = Current.Download;
    WebKitSettings* settings = webkit_web_view_get_settings(View);
    webkit_settings_set_auto_load_images(settings, download.contains(DownloadOption::DownloadImages));
    webkit_settings_set_enable_media(settings, download.contains(DownloadOption::DownloadVideos));
    webkit_settings_set_enable_javascript(settings, !download.contains(DownloadOption::DontExecuteScripts));
    webkit_web_view_set_is_muted(View, !download.contains(DownloadOption::DownloadBGSounds));

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(View);
    if (Offline() != OfflineFilterOn && Engine.OfflineFilter()) {
        if (Offline())
            webkit_user_content_manager_add_filter(content, Engine.OfflineFilter());
        else
            webkit_user_content_manager_remove_filter(content, Engine.OfflineFilter());
        OfflineFilterOn = Offline();
    }
    webkit_user_content_manager_remove_all_style_sheets(content);
    if (Current.Ui.contains(UiOption::DontUseScrollBars))
        webkit_user_content_manager_add_style_sheet(content, Engine.HideScrollBars());
    if (Current.Ui.contains(UiOption::DontUse3DBorders))
        webkit_user_content_manager_add_style_sheet(content, Engine.FlatBorders());
    if (Current.DesignWidth > 0)
        webkit_user_content_manager_add_style_sheet(content, Engine.FitWidth());
    FitToWidth();
}

} // namespace websaver::platform
