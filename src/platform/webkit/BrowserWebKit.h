#pragma once

#include "system/Browser.h"
#include "system/RepeatedWarnings.h"

#include <functional>

struct _GCancellable;
struct _GtkWidget;
struct _WebKitWebView;

namespace websaver::platform {

class WebEngine;

// A browser control on a WebKitWebView. Each control has its own settings and
// user content, so that its options never leak into another control.
class BrowserWebKit final : public Browser {
public:
    // Where a view made later goes in its window.
    using Placement = std::function<void(_GtkWidget* view)>;

    // `events` may be null until the window that holds the control exists.
    // With `placeLater`, the control's view is made when it is first asked to
    // load a page or for its widget, and handed to `placeLater` then: a
    // control that a run may never use costs nothing until it does.
    BrowserWebKit(WebEngine& engine, BrowserEvents* events, Placement placeLater = {});
    ~BrowserWebKit() override;
    BrowserWebKit(const BrowserWebKit&) = delete;
    BrowserWebKit& operator=(const BrowserWebKit&) = delete;

    void SetEvents(BrowserEvents& events) { Events = &events; }
    // The window that took the events is gone: later ones reach nobody.
    void ClearEvents() { Events = nullptr; }
    // Starts the control's page process now, so that the first page does
    // not wait for it.
    void StartPageProcess();
    _GtkWidget* Widget();

    void Navigate(const std::string& address) override;
    std::string LocationURL() const override;
    BrowserOptions Options() const override { return Current; }
    void SetOptions(const BrowserOptions& options) override;
    DocumentResponse Response() const override;
    void SaveSnapshot(const std::string& path, SnapshotDone done) override;
    bool HasDocument() const override { return Committed; }
    void NotifyWhenDrawn() override;
    void ScrollThrough(int32_t pauseMs, int32_t scrollMs) override;

private:
    struct Signals;
    friend struct Signals;

    bool Silent() const { return Current.Download.contains(DownloadOption::DonloadInSilentMode); }
    bool ScriptsOff() const { return Current.Download.contains(DownloadOption::DontExecuteScripts); }
    bool Offline() const;
    void MakeView();
    void ApplyOptions();
    // The zoom that lays the page out at its design width across the view.
    void FitToWidth();
    // The engine paints the page for a snapshot: once that is back, the
    // page has been laid out and painted.
    void NotifyWhenPainted();

    WebEngine& Engine;
    BrowserEvents* Events;
    Placement PlaceLater;
    _WebKitWebView* View = nullptr;
    BrowserOptions Current;
    bool OfflineFilterOn = false;
    // A load cancelled because another one began is not reported as
    // complete: it belongs to the page that came before.
    bool LoadCancelled = false;
    bool LoadFailedNow = false;
    RepeatedWarnings LoadFailures;
    // From StartPageProcess until the engine decides on the first page
    // after the empty document that started the process.
    bool StartingProcess = false;
    int StartingNavigations = 0;
    bool HoveringLink = false;
    // The page asked for last has committed a document of its own.
    bool Committed = false;
    // Pages asked for so far: a frame or a snapshot awaited for one of them
    // counts only while it is the last.
    unsigned Navigations = 0;
    // Ends the frame reports of a control that is gone.
    _GCancellable* Cancellable;
    bool Recycling = false;
    _GtkWidget* Popup = nullptr; // the one pop-up window the page has open
};

} // namespace websaver::platform
