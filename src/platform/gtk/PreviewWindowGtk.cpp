#include "platform/gtk/PreviewWindowGtk.h"

#include "platform/gtk/GtkStyle.h"
#include "platform/gtk/Maker.h"
#include "platform/gtk/Picture.h"
#include "platform/gtk/HostWindow.h"
#include "system/CallbackGuard.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <malloc.h>
#include <string>

namespace websaver::platform {

namespace {

using C = PreviewControl;

constexpr int ImageLeft = 4;
constexpr int ImageTop = 4;
constexpr int ImageWidth = 152;
constexpr int ImageHeight = 112;

// Black, with the classic dialog fonts where the machine has them; the name
// in white bold, the credit line in light grey.
constexpr const char* PreviewCss = R"(
#websaver-preview, #websaver-preview layout { background-color: black; }
#websaver-preview label {
  font-family: "MS Sans Serif", "Liberation Sans", Arial, "Nimbus Sans", sans-serif; font-size: 11px; }
#websaver-preview .name { color: white; font-weight: bold; }
#websaver-preview .large { font-size: 13px; }
#websaver-preview .credit { color: rgb(216, 216, 216); }
)";

GtkWidget* StyledLabel(const char* text, const char* style)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    GtkStyleContext* context = gtk_widget_get_style_context(label);
    gchar** classes = g_strsplit(style, " ", -1);
    for (gchar** name = classes; *name; ++name)
        gtk_style_context_add_class(context, *name);
    g_strfreev(classes);
    return label;
}

} // namespace

struct PreviewWindowGtk::Signals {
    static gboolean LinkReleased(GtkWidget*, GdkEventButton* event, PreviewWindowGtk* self)
    {
        if (event->button == GDK_BUTTON_PRIMARY && self->Events)
            GuardCallback("credit link click", [&] { self->Events->Label2Click(); });
        return TRUE;
    }

    // The hand is made when the pointer first comes onto the link, not
    // before the first frame: it loads the cursor theme from disk.
    static gboolean LinkEntered(GtkWidget* widget, GdkEventCrossing*, gpointer)
    {
        GuardCallback("credit link cursor", [&] {
            GdkWindow* window = gtk_widget_get_window(widget);
            if (gdk_window_get_cursor(window))
                return;
            GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
            gdk_window_set_cursor(window, hand);
            if (hand)
                g_object_unref(hand);
        });
        return FALSE;
    }

    static gboolean DeleteRequested(GtkWidget*, GdkEvent*, PreviewWindowGtk* self)
    {
        GuardCallback("close box", [&] { self->Close(); });
        return TRUE;
    }

    // What start-up freed stays resident in the heap's free lists for as
    // long as the preview shows, and nothing more is built once its first
    // frame is on the screen: then the freed memory goes back.
    static gboolean FirstFrameDrawn(GtkWidget* widget, cairo_t*, PreviewWindowGtk* self)
    {
        g_signal_handler_disconnect(widget, self->FirstDrawHandler);
        self->FirstDrawHandler = 0;
        g_idle_add_full(G_PRIORITY_LOW, ReturnFreedHeap, nullptr, nullptr);
        return FALSE;
    }

    static gboolean ReturnFreedHeap(gpointer)
    {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
    }

    static gboolean Terminate(gpointer data)
    {
        GuardCallback("termination signal", [&] { static_cast<PreviewWindowGtk*>(data)->Close(); });
        return G_SOURCE_CONTINUE;
    }
};

bool PreviewWindowGtk::OpenDisplay()
{
    // The parent is an X window; on a Wayland desktop the preview runs
    // through XWayland like the program that owns the parent.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr);
}

PreviewWindowGtk::PreviewWindowGtk(Design design, int32_t parentWindow) : Loop(g_main_loop_new(nullptr, FALSE))
{
    AddScreenStyle(PreviewCss);
    if (parentWindow != 0) {
        // A child window has no frame and no place among the desktop's
        // windows; a popup is what GTK offers for that. It stays unshown
        // until it is the parent's child, so a parent that is no window
        // leaves no stray window behind.
        Window = gtk_window_new(GTK_WINDOW_POPUP);
        std::unique_ptr<HostWindow> parent = HostWindow::Find(static_cast<uint32_t>(parentWindow));
        if (parent) {
            gtk_widget_realize(Window);
            if (parent->Adopt(Window))
                Host = std::move(parent);
        }
        if (Host) {
            Host->SetResizedHandler([this] {
                if (Events)
                    Events->ParentResized();
            });
            Host->SetGoneHandler([this] {
                if (Events)
                    Events->ParentDestroyed();
                else
                    Close();
            });
        }
    } else {
        Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_signal_connect(Window, "delete-event", G_CALLBACK(Signals::DeleteRequested), this);
    }
    gtk_widget_set_name(Window, "websaver-preview");
    Build(design);
    SignalSources[0] = g_unix_signal_add(SIGTERM, Signals::Terminate, this);
    SignalSources[1] = g_unix_signal_add(SIGINT, Signals::Terminate, this);
}

PreviewWindowGtk::~PreviewWindowGtk()
{
    for (unsigned source : SignalSources)
        g_source_remove(source);
    if (Host)
        Host->DestroyAdopted();
    else
        gtk_widget_destroy(Window);
    Host.reset();
    g_main_loop_unref(Loop);
}

void PreviewWindowGtk::Build(Design design)
{
    GtkWidget* client = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(Window), client);
    if (design == Design::StaticPicture) {
        gtk_window_set_title(GTK_WINDOW(Window), "CommercePreviewForm");
        gtk_window_set_default_size(GTK_WINDOW(Window), 696, 480);
        GtkWidget* image = gtk_image_new();
        gtk_widget_set_size_request(image, ImageWidth, ImageHeight);
        gtk_fixed_put(GTK_FIXED(client), image, ImageLeft, ImageTop);
        Label1Text = StyledLabel("Label1", "name large");
        gtk_fixed_put(GTK_FIXED(client), Label1Text, 8, 8);
        Components[static_cast<size_t>(C::Image1)] = image;
        Components[static_cast<size_t>(C::Label1)] = Label1Text;
        gtk_widget_show_all(client);
        gtk_widget_hide(Label1Text);
    } else {
        gtk_window_set_title(GTK_WINDOW(Window), "OtherPreviewForm");
        gtk_window_set_default_size(GTK_WINDOW(Window), 517, 392);
        // A fixed box that wraps the name and cuts off what does not fit.
        GtkWidget* nameBox = gtk_layout_new(nullptr, nullptr);
        gtk_widget_set_size_request(nameBox, 143, 79);
        Label1Text = StyledLabel("", "name");
        gtk_label_set_line_wrap(GTK_LABEL(Label1Text), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(Label1Text), PANGO_WRAP_WORD_CHAR);
        gtk_widget_set_size_request(Label1Text, 143, -1);
        gtk_layout_put(GTK_LAYOUT(nameBox), Label1Text, 0, 0);
        gtk_fixed_put(GTK_FIXED(client), nameBox, 8, 12);

        const std::string credit = std::string("- Powered by ") + MakerName;
        const std::string hint = std::string("Visit ") + MakerAddress;
        GtkWidget* link = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(link), StyledLabel(credit.c_str(), "credit"));
        gtk_widget_set_tooltip_text(link, hint.c_str());
        gtk_widget_add_events(link, GDK_ENTER_NOTIFY_MASK);
        g_signal_connect(link, "enter-notify-event", G_CALLBACK(Signals::LinkEntered), nullptr);
        g_signal_connect(link, "button-release-event", G_CALLBACK(Signals::LinkReleased), this);
        gtk_fixed_put(GTK_FIXED(client), link, 36, 95);
        Components[static_cast<size_t>(C::Label1)] = nameBox;
        Components[static_cast<size_t>(C::Label2)] = link;
        gtk_widget_show_all(client);
    }
}

void PreviewWindowGtk::Run(PreviewEvents& events)
{
    Events = &events;
    events.FormCreate();
    if (Closed)
        return;
    events.FormShow();
    if (Closed)
        return;
    FirstDrawHandler = g_signal_connect_after(Window, "draw", G_CALLBACK(Signals::FirstFrameDrawn), this);
    gtk_widget_show(Window);
    g_main_loop_run(Loop);
}

PreviewFrame PreviewWindowGtk::Frame() const
{
    PreviewFrame frame;
    if (Host) {
        // A child has no frame, and its window is made: its size is the
        // window's. GTK's own answer would work out the size the window is
        // to be given, with round trips to the server for the monitor it is
        // on, before the first frame.
        GdkWindow* window = gtk_widget_get_window(Window);
        frame.ClientWidth = frame.OuterWidth = gdk_window_get_width(window);
        frame.ClientHeight = frame.OuterHeight = gdk_window_get_height(window);
        return frame;
    }
    gtk_window_get_size(GTK_WINDOW(Window), &frame.ClientWidth, &frame.ClientHeight);
    frame.OuterWidth = frame.ClientWidth;
    frame.OuterHeight = frame.ClientHeight;
    if (GdkWindow* window = gtk_widget_get_window(Window)) {
        GdkRectangle outer;
        gdk_window_get_frame_extents(window, &outer);
        frame.OuterWidth = outer.width;
        frame.OuterHeight = outer.height;
    }
    return frame;
}

std::optional<WindowSize> PreviewWindowGtk::ParentSize() const
{
    if (!Host)
        return std::nullopt;
    return WindowSize{Host->Width(), Host->Height()};
}

void PreviewWindowGtk::SetBounds(int left, int top, int outerWidth, int outerHeight)
{
    // The child has no frame: its outer size is its client size.
    gtk_window_move(GTK_WINDOW(Window), left, top);
    gtk_window_resize(GTK_WINDOW(Window), outerWidth, outerHeight);
}

void PreviewWindowGtk::SetText(PreviewControl control, const std::string& text)
{
    if (control != C::Label1 || !Label1Text)
        return;
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gtk_label_set_text(GTK_LABEL(Label1Text), valid);
    g_free(valid);
}

void PreviewWindowGtk::SetVisible(PreviewControl control, bool visible)
{
    if (GtkWidget* widget = Of(control))
        gtk_widget_set_visible(widget, visible);
}

bool PreviewWindowGtk::LoadPicture(PreviewControl image, const std::string& path)
{
    GtkWidget* widget = Of(image);
    if (!widget || !GTK_IS_IMAGE(widget))
        return false;
    const std::unique_ptr<Picture> picture = Picture::Load(path);
    if (!picture)
        return false;
    const std::unique_ptr<Picture> stretched = picture->Stretched(ImageWidth, ImageHeight);
    if (!stretched)
        return false;
    gtk_image_set_from_pixbuf(GTK_IMAGE(widget), stretched->Pixbuf());
    return true;
}

std::string PreviewWindowGtk::LinkAddress(PreviewControl link) const
{
    return link == C::Label2 ? MakerAddress : "";
}

void PreviewWindowGtk::HideTaskbarEntry()
{
    // A child window is never on a taskbar or a pager; the hints would cost
    // round trips to learn whether a window manager reads them.
    if (Host)
        return;
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(Window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(Window), TRUE);
}

void PreviewWindowGtk::Close()
{
    if (Closed)
        return;
    Closed = true;
    g_main_loop_quit(Loop);
}

} // namespace websaver::platform
