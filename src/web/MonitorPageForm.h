#pragma once

#include "content/ItemReference.h"
#include "startup/RandomGenerator.h"
#include "startup/SaverSetting.h"
#include "system/Browser.h"
#include "system/HttpProbe.h"
#include "system/MonitorPageWindows.h"
#include "web/OfflineCopy.h"
#include "web/PageSequencer.h"
#include "web/PageSwap.h"
#include "web/WebState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace websaver {

class PageCache;

// What the window of another monitor works with.
struct MonitorPageServices {
    // Not const: the offline copy gives the placeholder page a default on
    // first use.
    TSaverSetting& Setting;
    RandomGenerator& Random;
    std::function<ItemContext()> Items;
    // 2 for the first monitor after the primary one.
    int MonitorNumber;
    // Its own list, or the Web list shown this far after the primary
    // monitor's page.
    const ContentList& Pages;
    std::optional<int32_t> LeaderOffset;
    HttpProbe* Probe = nullptr;
    PageCache* Cache = nullptr;
    // The saver is closing: nothing more is opened.
    const bool& Closed;
};

// The web window of another monitor when every monitor shows pages of its
// own: a browser, an offline copy and a status line of its own, its page
// sequence changing pages on the primary monitor's ticks. The input, the
// music and the last page are the primary monitor's window's.
class TMonitorPageForm final : public BrowserEvents, public HttpProbeEvents {
public:
    TMonitorPageForm(MonitorPageServices services, MonitorPageWindowFactory& windows, const MonitorRect& area);
    ~TMonitorPageForm() override;

    void FormShow();
    void PlaceAt(const MonitorRect& area);
    // Gone from the screen at once when the saver closes.
    void Hide();

    // The primary monitor's window opened the page at `leaderIndex`.
    void FollowNextPage(int32_t leaderIndex);
    bool Loading();

    // Browser events.
    void IE1DocumentComplete(Browser& sender) override;
    void EmbeddedWB1DownloadBegin(Browser& sender) override;
    void DocumentDrawn(Browser& sender) override;
    void IE1NewWindow2(Browser& sender, bool& cancel) override;
    void IE1ShowDialog(Browser& sender, ScriptDialog& dialog) override;
    void IE1StatusTextChange(Browser& sender, const std::string& text) override;
    void WebProcessTerminated(Browser& sender) override;

    // Probe events.
    void HttpCli1RequestHeaderEnd(int32_t statusCode) override;
    void HttpCli1RequestDone(bool failed) override;

    Browser* MainBrowser() const { return Main.get(); }
    const PageSequenceState& Sequence() const { return SequenceState; }

private:
    MonitorPageServices Services;
    // First, so that it goes last: the browsers in it report to this form.
    std::unique_ptr<WebWindowHost> Window;
    std::unique_ptr<Browser> Main;
    PageSequenceState SequenceState;
    OfflineCopyState OfflineState;
    OfflineCopy OfflineView;
    PageSwap Swap;
    PageSequencer Pages;
};

} // namespace websaver
