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

namespace websaver {

class OfflineCopy;

// What the page sequence works with.
struct PageSequenceServices {
    const TSaverSetting& Setting;
    RandomGenerator& Random;
    std::function<ItemContext()> Items;
    PageSequenceState& State;
    WebWindowHost& Window;
    const std::unique_ptr<Browser>& Main;
    Timer& PageTimer;
    // Each new page is probed, and shown from the cache when it is not
    // reachable.
    OfflineCopy& Offline;
    // The window has closed: the sequence stops where it is.
    const bool& Closed;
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
    void PageEvent(Browser& sender, bool complete);
    void IE1DocumentComplete(Browser& sender);
    void EmbeddedWB1DownloadBegin(Browser& sender);
    void WebProcessTerminated(Browser& sender);

private:
    PageSequenceServices Services;
    bool CrashRetried = false; // the current page was reopened after a renderer crash
};

} // namespace websaver
