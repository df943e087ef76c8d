#pragma once

#include "content/ItemReference.h"
#include "startup/SaverSetting.h"
#include "system/Browser.h"
#include "system/HttpProbe.h"
#include "system/WebWindowHost.h"
#include "web/IECache.h"
#include "web/WebState.h"

#include <functional>
#include <memory>
#include <string>

namespace websaver {

class PageCache;

// What the probe and the offline copy work with. Without the probe every
// page counts as reachable; without the page cache no page is found there.
struct OfflineCopyServices {
    const TSaverSetting& Setting;
    // The placeholder page of the settings, given a default on first use.
    std::string& OfflinePage;
    std::function<ItemContext()> Items;
    OfflineCopyState& State;
    // The page the sequence shows now.
    const PageSequenceState& Sequence;
    WebWindowHost& Window;
    const std::unique_ptr<Browser>& Main;
    // Where the probe's answers go; they come back through the window.
    HttpProbeEvents& ProbeEvents;
    HttpProbe* Probe = nullptr;
    PageCache* Cache = nullptr;
    // The window has closed: nothing is started or shown any more.
    const bool& Closed;
};

// The reachability probe and the offline copy: before a web page is opened
// its server is asked, and a page that cannot be shown live is shown from the
// page cache on the second browser control, in front of the main one.
class OfflineCopy {
public:
    explicit OfflineCopy(OfflineCopyServices services);

    void StartProbe(const std::string& address);
    void HttpCli1RequestHeaderEnd(int32_t statusCode);
    void HttpCli1RequestDone(bool failed);
    void EvaluateProbe();
    void ShowOfflineCopy();
    void HideOfflineCopy();
    void OfflineCopyCheck();
    std::string FindInCache(const std::string& address);
    void IECache1Entry(TIECache& sender, bool& cancel);
    // A page that loaded online is kept in the page cache for the day its
    // site is down.
    void KeepPageSnapshot(Browser& sender);
    // A new page starts without the offline copy of the one before.
    void ReleaseForNewPage();

    // The probe's nested wait runs.
    bool ProbeWaiting() const { return Waiting; }
    // The last probe's server answered that the page is not there.
    bool ProbeRefused() const { return Services.State.ProbeState == 2 && Services.State.ProbeStatus >= 400; }
    bool LastProbeFailed() const { return Services.State.ProbeStatus >= 400; }
    bool Engaged() const { return Services.State.OfflineCopyEngaged; }

private:
    OfflineCopyServices Services;
    TIECache IECache1;
    bool Waiting = false;
};

} // namespace websaver
