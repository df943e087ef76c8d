#pragma once

#include "platform/posix/PageProcessMeter.h"

#include <string>
#include <vector>

struct _WebKitWebContext;
struct _WebKitUserContentFilter;
struct _WebKitUserStyleSheet;

namespace websaver::platform {

// A look-up of the offline filter in the engine's store, shared by the
// engine and the store's answer, which may come after the engine stopped
// waiting: whichever of the two comes last frees it.
struct OfflineFilterLookup {
    _WebKitUserContentFilter* Filter = nullptr;
    bool Done = false;
    bool Abandoned = false;
};

// Where the browser engine keeps its data and which folders its sandboxed
// page processes may read.
struct WebEngineFolders {
    std::string Data;  // cookies, local storage: kept across runs
    std::string Cache; // the HTTP cache and the compiled offline filter
    // Folders whose files the page processes read themselves (the media of
    // local pages), each ending with '/'.
    std::vector<std::string> Readable;
    // The engine's network process ends after the saver and writes its site
    // data as it ends. When Data or Cache stands in for a user folder that
    // could not be used, and so goes with the run, the engine keeps its site
    // data and HTTP cache in memory: nothing is written there after the
    // stand-ins are removed.
    bool SiteDataInMemory = false;
    // The folder of the page extension, which waits for a page's frames and
    // scrolls it inside its page process; empty for none.
    std::string PageExtension;
};

// What every browser control of the saver shares: one web context (with its
// network and page processes), the filter that cuts a control off the
// network, and the user style sheets of the interface options.
class WebEngine {
public:
    explicit WebEngine(const WebEngineFolders& folders);
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    _WebKitWebContext* Context() const { return WebContext; }
    // Null when the filter could not be had; offline controls then still
    // refuse every navigation off this machine. Asked for only when a
    // control goes offline, so that a saver whose pages are all online pays
    // nothing for it: the first call takes it from the store, where an
    // earlier run left it, and compiles it only when it is not there.
    _WebKitUserContentFilter* OfflineFilter();
    _WebKitUserStyleSheet* HideScrollBars() const { return NoScrollBars; }
    _WebKitUserStyleSheet* FlatBorders() const { return FlatFrameBorders; }
    _WebKitUserStyleSheet* FitWidth() const { return FitWidthSheet; }
    // Compositing with only software GL costs memory and CPU for nothing.
    bool Accelerated() const { return HasRenderNode; }
    // The page processes together hold far more memory than pages need:
    // time to replace one before the next page.
    bool PageProcessesOversized() const;
    // A page has loaded: the processes that show pages now are looked for,
    // off the main loop.
    void FindPageProcesses() { PageProcesses.FindInBackground(); }

private:
    _WebKitWebContext* WebContext = nullptr;
    std::string FilterStore;
    bool OfflineLookedUp = false;
    _WebKitUserContentFilter* Offline = nullptr;
    _WebKitUserStyleSheet* NoScrollBars = nullptr;
    _WebKitUserStyleSheet* FlatFrameBorders = nullptr;
    _WebKitUserStyleSheet* FitWidthSheet = nullptr;
    bool HasRenderNode = false;
    PageProcessMeter PageProcesses;
};

} // namespace websaver::platform
