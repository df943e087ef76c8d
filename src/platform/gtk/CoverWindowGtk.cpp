#include "platform/gtk/CoverWindowGtk.h"

#include "system/CallbackGuard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/Xrender.h>

namespace websaver::platform {

namespace {

// A message of the saver's own (a modal dialog) may lie on any monitor; no
// cover is raised over it while it waits.
bool ModalWindowShown()
{
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (gtk_window_get_modal(GTK_WINDOW(item->data)) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            shown = true;
    g_list_free(windows);
    return shown;
}

// The XRender format of a window's visual, or null.
XRenderPictFormat* FormatOf(Display* x, GdkWindow* window)
{
    return XRenderFindVisualFormat(x, gdk_x11_visual_get_xvisual(gdk_window_get_visual(window)));
}

// GDK sizes are in its scaled units; X draws in the device's pixels.
int DevicePixels(GdkWindow* window, int size)
{
    return size * gdk_window_get_scale_factor(window);
}

} // namespace

struct CoverWindowGtk::Signals {
    static gboolean Draw(GtkWidget*, cairo_t* cr, CoverWindowGtk*)
    {
        GuardCallback("painting a cover", [cr] {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
        });
        return TRUE;
    }

    static gboolean VisibilityChanged(GtkWidget* widget, GdkEventVisibility* event, CoverWindowGtk* self)
    {
        GuardCallback("raising a cover", [&] {
            if (self->Topmost && event->state != GDK_VISIBILITY_UNOBSCURED && !ModalWindowShown())
                gdk_window_raise(gtk_widget_get_window(widget));
        });
        return FALSE;
    }
};

CoverWindowGtk::CoverWindowGtk(_GtkWidget* source, bool cursorHidden)
    : Source(source), Window(gtk_window_new(GTK_WINDOW_POPUP)), CursorHidden(cursorHidden)
{
    gtk_widget_set_name(Window, "websaver-cover");
    gtk_widget_set_app_paintable(Window, TRUE);
    // Input over a cover reaches the saver's input filter even when no grab
    // directs it to the web window.
    gtk_widget_add_events(Window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(Window, "draw", G_CALLBACK(Signals::Draw), this);
    g_signal_connect(Window, "visibility-notify-event", G_CALLBACK(Signals::VisibilityChanged), this);
}

CoverWindowGtk::~CoverWindowGtk()
{
    FreePictures();
    gtk_widget_destroy(Window);
}

void CoverWindowGtk::PlaceAt(const MonitorRect& area)
{
    gtk_window_move(GTK_WINDOW(Window), area.X, area.Y);
    gtk_window_resize(GTK_WINDOW(Window), area.Width, area.Height);
}

void CoverWindowGtk::Show()
{
    gtk_widget_show(Window);
    if (!CursorHidden)
        return;
    GdkDisplay* display = gtk_widget_get_display(Window);
    GdkCursor* blank = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    gdk_window_set_cursor(gtk_widget_get_window(Window), blank);
    g_object_unref(blank);
}

void CoverWindowGtk::MakeTopmost()
{
    Topmost = true;
    if (GdkWindow* window = gtk_widget_get_window(Window))
        gdk_window_raise(window);
}

bool CoverWindowGtk::PicturesReady()
{
    GdkWindow* from = gtk_widget_get_window(Source);
    GdkWindow* to = gtk_widget_get_window(Window);
    // An X window that is not on screen has no contents to read.
    if (!from || !to || !gdk_window_is_viewable(from) || !gdk_window_is_viewable(to))
        return false;
    Display* x = GDK_WINDOW_XDISPLAY(to);
    if (SourcePicture != 0 && SourceWindow != GDK_WINDOW_XID(from))
        FreePictures();
    if (SourcePicture == 0) {
        XRenderPictFormat* fromFormat = FormatOf(x, from);
        XRenderPictFormat* toFormat = FormatOf(x, to);
        if (!fromFormat || !toFormat)
            return false;
        // The web view may draw into child windows of its own; the copy takes
        // what the screen shows of the whole window.
        XRenderPictureAttributes attributes{};
        attributes.subwindow_mode = IncludeInferiors;
        SourceWindow = GDK_WINDOW_XID(from);
        SourcePicture = XRenderCreatePicture(x, SourceWindow, fromFormat, CPSubwindowMode, &attributes);
        CoverPicture = XRenderCreatePicture(x, GDK_WINDOW_XID(to), toFormat, 0, nullptr);
    }
    return true;
}

void CoverWindowGtk::FreePictures()
{
    if (SourcePicture == 0)
        return;
    GdkDisplay* display = gtk_widget_get_display(Window);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    XRenderFreePicture(x, SourcePicture);
    XRenderFreePicture(x, CoverPicture);
    gdk_x11_display_error_trap_pop_ignored(display);
    SourcePicture = CoverPicture = SourceWindow = 0;
}

void CoverWindowGtk::StretchCopyFromSource()
{
    GdkDisplay* display = gtk_widget_get_display(Window);
    // The web window may be gone from the server before the saver notices;
    // X errors of the copy are dropped and the cover keeps what it shows.
    gdk_x11_display_error_trap_push(display);
    if (PicturesReady()) {
        GdkWindow* from = gtk_widget_get_window(Source);
        GdkWindow* to = gtk_widget_get_window(Window);
        const int toWidth = DevicePixels(to, gdk_window_get_width(to));
        const int toHeight = DevicePixels(to, gdk_window_get_height(to));
        // The transform maps cover pixels to web window pixels.
        XTransform scale{{{XDoubleToFixed(double(DevicePixels(from, gdk_window_get_width(from))) / toWidth), 0, 0},
                          {0, XDoubleToFixed(double(DevicePixels(from, gdk_window_get_height(from))) / toHeight), 0},
                          {0, 0, XDoubleToFixed(1)}}};
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        XRenderSetPictureTransform(x, SourcePicture, &scale);
        XRenderComposite(x, PictOpSrc, SourcePicture, None, CoverPicture, 0, 0, 0, 0, 0, 0,
                         static_cast<unsigned>(toWidth), static_cast<unsigned>(toHeight));
        XFlush(x);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

std::unique_ptr<CoverWindow> CoverWindowsGtk::CreateCoverWindow()
{
    return std::make_unique<CoverWindowGtk>(Source, CursorHidden);
}

} // namespace websaver::platform
