#pragma once

#include "content/ItemReference.h"
#include "startup/RandomGenerator.h"
#include "startup/SaverSetting.h"
#include "system/Browser.h"
#include "system/Timer.h"
#include "system/WebWindowHost.h"
#include "web/WebState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace websaver {

class OfflineCopy;
class PageFollowers;
class PageSwap;

// What the page sequence works with.
struct PageSequenceServices {
    const TSaverSetting& Setting;
    RandomGenerator& Random;
    std::function<ItemContext()> Items;
    PageSequenceState& State;
    WebWindowHost& Window;
    const std::unique_ptr<Browser>& Main;
    // The timer whose ticks drive the sequence; null for another monitor's
    // sequence, which changes pages on the primary monitor's ticks.
    Timer* PageTimer;
    // Each new page is probed, and shown from the cache when it is not
    // reachable.
    OfflineCopy& Offline;
    // The window has closed: the sequence stops where it is.
    const bool& Closed;
    // The pages shown: the Web list, or another monitor's own list.
    const ContentList& Pages;
    // Another monitor showing the Web list shows the page this far after the
    // primary monitor's, so that no two monitors show the same page while
    // the list has enough.
    std::optional<int32_t> LeaderOffset;
    // The other monitors' sequences, which change pages with this one.
    PageFollowers* Followers = nullptr;
    // The monitor the window is on, for the log: 1 for the primary one.
    int MonitorNumber = 1;
    // With seamless page changes, each page loads behind the one shown;
    // without (null), it loads in the browser shown.
    PageSwap* Swap = nullptr;
};

// The page sequence of the web window: which page comes next, when it counts
// as loaded, and when the next one follows.
class PageSequencer {
public:
    explicit PageSequencer(PageSequenceServices services);

    // Nothing is shown yet: the first tick opens the next page.
    void Restart();
    void Timer1Timer();
    void SleepUntilDue(int64_t due);
    void NextPage();
    // Another monitor's sequence: the primary monitor's window has opened
    // the page at `leaderIndex` of the Web list; this one opens its next.
    void FollowNextPage(int32_t leaderIndex);
    // The page has not counted as loaded yet. One whose server refused it
    // counts as loaded: its offline copy is what there is to show.
    bool Loading();
    void PageEvent(Browser& sender, bool complete);
    void IE1DocumentComplete(Browser& sender);
    void EmbeddedWB1DownloadBegin(Browser& sender);
    // The page loading behind has drawn its first frame: it is shown.
    void DocumentDrawn(Browser& sender);
    void WebProcessTerminated(Browser& sender);

private:
    int32_t NextIndex();
    void OpenPage(int32_t index);
    // The page's display time starts now; a long live page starts to scroll.
    void StartDisplayTime(bool live);

    PageSequenceServices Services;
    bool CrashRetried = false; // the current page was reopened after a renderer crash
};

} // namespace websaver
