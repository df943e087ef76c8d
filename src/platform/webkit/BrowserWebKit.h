#pragma once

#include "system/Browser.h"
#include "system/RepeatedWarnings.h"

struct _GtkWidget;
struct _WebKitWebView;

namespace websaver::platform {

class WebEngine;

// A browser control on a WebKitWebView. Each control has its own settings and
// user content, so that its options never leak into another control.
class BrowserWebKit final : public Browser {
public:
    // `events` may be null until the window that holds the control exists.
    BrowserWebKit(WebEngine& engine, BrowserEvents* events);
    ~BrowserWebKit() override;
    BrowserWebKit(const BrowserWebKit&) = delete;
    BrowserWebKit& operator=(const BrowserWebKit&) = delete;

    void SetEvents(BrowserEvents& events) { Events = &events; }
    // The window that took the events is gone: later ones reach nobody.
    void ClearEvents() { Events = nullptr; }
    // Starts the control's page process now, so that the first page does
    // not wait for it.
    void StartPageProcess();
    _GtkWidget* Widget() const;

    void Navigate(const std::string& address) override;
    std::string LocationURL() const override;
    BrowserOptions Options() const override { return Current; }
    void SetOptions(const BrowserOptions& options) override;
    DocumentResponse Response() const override;
    void SaveSnapshot(const std::string& path, SnapshotDone done) override;

private:
    struct Signals;
    friend struct Signals;

    bool Silent() const { return Current.Download.contains(DownloadOption::DonloadInSilentMode); }
    bool Offline() const;

    WebEngine& Engine;
    BrowserEvents* Events;
    _WebKitWebView* View;
    BrowserOptions Current;
    bool OfflineFilterOn = false;
    // A load cancelled because another one began is not reported as
    // complete: it belongs to the page that came before.
    bool LoadCancelled = false;
    bool LoadFailedNow = false;
    RepeatedWarnings LoadFailures;
    bool HoveringLink = false;
    bool Recycling = false;
    _GtkWidget* Popup = nullptr; // the one pop-up window the page has open
};

} // namespace websaver::platform
