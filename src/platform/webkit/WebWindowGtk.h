#pragma once

#include "system/WebWindowHost.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct _GtkWidget;
struct _GMainLoop;
union _GdkEvent;

namespace websaver::platform {

class BrowserWebKit;
class HostWindow;
class WebEngine;

// The saver's full-screen window on GTK 3 under X11. It is an override-
// redirect window, as screensavers on X have always used: no window manager
// moves, decorates or stacks it, so it covers its monitor with or without
// one, and it raises itself again when another window comes over it. While
// shown it holds a keyboard and pointer grab, so all input reaches it.
//
// Given a host window (xscreensaver's), it is made that window's child
// instead and fills it: the host's owner keeps the grabs and the stacking,
// and the window closes when the host goes.
//
// When every monitor shows pages of its own, the other monitors get windows
// of this kind too. Those take no grab and hear no termination signal: the
// saver's own window keeps the grab, which also brings their input to the
// saver's input filter, and its main loop runs them all.
class WebWindowGtk final : public WebWindowHost {
public:
    enum class Role { Saver, OtherMonitor };

    // Opens the X display for the window; false when there is none.
    static bool OpenDisplay();

    explicit WebWindowGtk(WebEngine& engine, HostWindow* host = nullptr, Role role = Role::Saver);
    ~WebWindowGtk() override;
    WebWindowGtk(const WebWindowGtk&) = delete;
    WebWindowGtk& operator=(const WebWindowGtk&) = delete;

    // Where CacheIE reports its events; set once the window's logic exists.
    void SetBrowserEvents(BrowserEvents& events);
    // Runs when the window closes, before the run ends.
    void SetCloseHandler(std::function<void()> handler) { CloseHandler = std::move(handler); }
    // The logic that the events, the input filter and the close handler
    // reach is about to go while the window stays a little longer (its
    // engine's views still report, the loop may still run): from now on
    // nothing of the window reaches it.
    void DetachLogic();
    void SetCursorHidden(bool hidden);
    // The toplevel window, whose picture the monitor covers copy.
    _GtkWidget* Widget() const { return Window; }
    // Shows the window and runs the main loop until the window closes.
    // SIGTERM and SIGINT close it like user input does.
    void Run();
    // Shows another monitor's window; the saver's own window runs the loop.
    void Show();

    void MaximizeOnPrimaryMonitor() override;
    void PlaceAt(int left, int top, int width, int height) override;
    void MakeTopmost() override;
    bool IsVisible() const override;
    void Hide() override;
    void Close() override;
    void InstallInputFilter(std::function<bool(const InputEvent&)> filter) override;
    std::unique_ptr<Browser> CreateMainBrowser(BrowserEvents& events) override;
    void ShowBrowser(Browser& browser) override;
    Browser& CacheIE() override;
    void SetOfflinePanelVisible(bool visible) override;
    void SetStatusLineVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption) override;

private:
    struct Signals;
    friend struct Signals;

    std::unique_ptr<BrowserWebKit> MakeMainBrowser();
    void TakeGrab();
    void ReleaseGrab();
    void RetryGrabLater();
    // A menu or list of the page's own holds a grab of this process for a
    // moment; the window neither takes the grab back nor covers it then.
    bool OwnPopupUp() const;
    // An entry or a leave of a page's view that only a page change brought:
    // the pointer is where it was.
    bool CrossingOfAPointerAtRest(const _GdkEvent* event);

    WebEngine& Engine;
    HostWindow* Host;
    Role Kind;
    _GtkWidget* Window;
    _GtkWidget* BrowserArea; // the page area, with the offline panel over it
    _GtkWidget* PageArea;    // the browser controls, the one shown on top
    _GtkWidget* Curtain;     // black over them until the first is shown
    _GtkWidget* Panel1;
    _GtkWidget* Panel2;
    _GtkWidget* StatusLabel;
    std::unique_ptr<BrowserWebKit> Cache;
    // The main control, made with the window so that its page process starts
    // while the window is built; CreateMainBrowser hands it over.
    std::unique_ptr<BrowserWebKit> PreparedMain;
    std::function<bool(const InputEvent&)> Filter;
    std::optional<std::pair<double, double>> PointerAt; // on the root window, as last seen
    std::function<void()> CloseHandler;
    _GMainLoop* Loop;
    unsigned SignalSources[2] = {0, 0};
    unsigned GrabRetry = 0;
    bool Grabbed = false;
    bool CursorHidden = false;
    bool Topmost = false;
    bool MessageShown = false;
    bool Closing = false;
};

} // namespace websaver::platform
