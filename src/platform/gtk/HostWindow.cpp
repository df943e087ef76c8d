#include "platform/gtk/HostWindow.h"

#include "system/CallbackGuard.h"

#include <X11/Xlibint.h>
#include <X11/extensions/Xrender.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>


namespace websaver::platform {

namespace {

Display* XDisplayOfGtk()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Runs X requests that may name a window another program has destroyed
// meanwhile; true when none of them failed. The trap's end waits for the
// server to have handled the last of them, with a round trip only when no
// reply has already told so.
template <typename Work>
bool Trapped(Work work)
{
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    work();
    return gdk_x11_display_error_trap_pop(display) == 0;
}

// The host in use; there is one at most.
HostWindow* CurrentHost = nullptr;

// The errors a destroyed window causes: about the window itself, or about
// what was made for it or drawn on it (pixmaps, graphics contexts, pictures
// of the rendering extension), which fails after it.
constexpr size_t ExpectedErrorCount = 6;
int ExpectedErrors[ExpectedErrorCount] = {BadWindow, BadDrawable, BadMatch, BadPixmap, BadGC, 0};
using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);
WireToError ToolkitWireToError[ExpectedErrorCount] = {};

// The rendering extension's "bad picture" error, 0 without the extension.
// Asked through the rendering library, which keeps the answer for cairo:
// it asks the same when it draws the first frame.
int BadPictureError(Display* display)
{
    int firstEvent = 0, firstError = 0;
    if (!XRenderQueryExtension(display, &firstEvent, &firstError))
        return 0;
    return firstError + BadPicture;
}

} // namespace

struct HostWindow::Filters {
    // Another program may destroy the host, and our window with it, at any
    // moment: requests already on their way then fail, and so does what is
    // still done to our windows until the run ends. Those failures are
    // expected and dropped here, as they arrive, before any error handler
    // sees them: GDK ends the program on an error that none of its traps
    // covers, and a trap covers only requests made after it was set.
    static Bool WireError(Display* display, XErrorEvent* error, xError* wire)
    {
        if (CurrentHost && (CurrentHost->Ended || CurrentHost->Concerns(error->resourceid)))
            return False;
        for (size_t i = 0; i < ExpectedErrorCount; ++i)
            if (error->error_code == ExpectedErrors[i] && ToolkitWireToError[i])
                return ToolkitWireToError[i](display, error, wire);
        return True;
    }

    // Sees every X event before GDK does. The adopted window dies with its
    // host, before the host itself; GDK would warn about a window destroyed
    // behind its back, so that news stops here.
    static GdkFilterReturn Event(GdkXEvent* native, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<HostWindow*>(data);
        const XEvent* event = static_cast<const XEvent*>(native);
        if (event->type == ConfigureNotify && event->xconfigure.window == self->Id) {
            if (event->xconfigure.width == self->CurrentWidth && event->xconfigure.height == self->CurrentHeight)
                return GDK_FILTER_CONTINUE;
            self->CurrentWidth = event->xconfigure.width;
            self->CurrentHeight = event->xconfigure.height;
            if (self->Resized)
                GuardCallback("following the host window's size", self->Resized);
            return GDK_FILTER_CONTINUE;
        }
        if (event->type == DestroyNotify &&
            (event->xdestroywindow.window == self->Id ||
             (self->AdoptedId != 0 && event->xdestroywindow.window == self->AdoptedId))) {
            const bool ours = event->xdestroywindow.window == self->AdoptedId;
            if (!self->Ended) {
                self->Ended = true;
                if (self->Gone)
                    GuardCallback("the host window's end", self->Gone);
            }
            return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
        }
        return GDK_FILTER_CONTINUE;
    }
};

std::unique_ptr<HostWindow> HostWindow::Find(uint32_t id)
{
    Display* display = XDisplayOfGtk();
    const bool root = id == DefaultRootWindow(display);
    XWindowAttributes attributes{};
    Status found = 0;
    // The host's structure events tell its size and its end. On the root
    // window GDK has selected events of its own, which are widened, never
    // replaced. On any other window nothing of ours is selected yet, so the
    // selection goes first: the reply to the attributes, asked after it,
    // also tells whether it failed, and it needs no round trip of its own.
    const bool ok = Trapped([&] {
        if (root) {
            found = XGetWindowAttributes(display, id, &attributes);
            if (found)
                XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask);
        } else {
            XSelectInput(display, id, StructureNotifyMask);
            found = XGetWindowAttributes(display, id, &attributes);
        }
    });
    if (!ok || !found)
        return nullptr;
    return std::unique_ptr<HostWindow>(new HostWindow(id, attributes.width, attributes.height, root));
}

HostWindow::HostWindow(unsigned long id, int width, int height, bool root)
    : Id(id), CurrentWidth(width), CurrentHeight(height), Root(root)
{
    gdk_window_add_filter(nullptr, Filters::Event, this);
}

HostWindow::~HostWindow()
{
    gdk_window_remove_filter(nullptr, Filters::Event, this);
    if (CurrentHost == this) {
        for (size_t i = 0; i < ExpectedErrorCount; ++i)
            if (ExpectedErrors[i] != 0)
                XESetWireToError(XDisplayOfGtk(), ExpectedErrors[i], ToolkitWireToError[i]);
        CurrentHost = nullptr;
    }
}

bool HostWindow::Concerns(unsigned long resource) const
{
    // Every resource this program makes, its windows among them, carries
    // the connection's own id base.
    const Display* display = XDisplayOfGtk();
    return resource == Id || (resource & ~display->resource_mask) == display->resource_base;
}

bool HostWindow::Adopt(GtkWidget* window)
{
    GdkWindow* own = gtk_widget_get_window(window);
    if (!own || Ended)
        return false;
    const unsigned long xid = GDK_WINDOW_XID(own);
    const bool adopted = Trapped([&] { XReparentWindow(XDisplayOfGtk(), xid, Id, 0, 0); });
    if (!adopted)
        return false;
    Adopted = window;
    AdoptedId = xid;
    if (!CurrentHost) {
        Display* display = XDisplayOfGtk();
        ExpectedErrors[ExpectedErrorCount - 1] = BadPictureError(display);
        for (size_t i = 0; i < ExpectedErrorCount; ++i)
            if (ExpectedErrors[i] != 0)
                ToolkitWireToError[i] = XESetWireToError(display, ExpectedErrors[i], Filters::WireError);
    }
    CurrentHost = this;
    return true;
}

void HostWindow::DestroyAdopted()
{
    if (!Adopted)
        return;
    GtkWidget* window = Adopted;
    gtk_widget_destroy(window);
    // Failures are heard while this host is still the current one.
    XSync(XDisplayOfGtk(), False);
    Adopted = nullptr;
}

} // namespace websaver::platform
