#include "web/PageSequencer.h"

#include "system/Log.h"
#include "web/OfflineCopy.h"
#include "web/PageAddress.h"
#include "web/PageFollowers.h"
#include "web/PageScroll.h"
#include "web/PageSwap.h"

#include <algorithm>
#include <exception>

namespace websaver {

namespace {

// Turns the page timer back on however NextPage is left, so that one failing
// step cannot stop the sequence for the rest of the run. A window closed in
// the meantime keeps its timer off.
class PageTimerResume {
public:
    PageTimerResume(Timer& timer, const bool& closed) : PageTimer(timer), Closed(closed) {}
    ~PageTimerResume()
    {
        if (!Closed)
            PageTimer.SetEnabled(true);
    }
    PageTimerResume(const PageTimerResume&) = delete;
    PageTimerResume& operator=(const PageTimerResume&) = delete;

private:
    Timer& PageTimer;
    const bool& Closed;
};

// The longest the page timer sleeps at once: a minute of ticks.
constexpr int64_t MaxSleepTicks = 600;

} // namespace

PageSequencer::PageSequencer(PageSequenceServices services) : Services(std::move(services)) {}

void PageSequencer::Restart()
{
    Services.State.CurrentPage.clear();
    Services.State.ShownPage.clear();
    Services.State.PageLoading = false;
    Services.State.ShownTicks = -1;
}

void PageSequencer::Timer1Timer()
{
    // No desktop-wide input hook is counted down here: the input filter and
    // the window's input grab already see every key and pointer event.
    if (!Services.Main)
        return;

    PageSequenceState& state = Services.State;
    const TSaverSetting& setting = Services.Setting;
    try {
        // Every monitor changes together: the next page waits for the
        // slowest window's page, within the load limit.
        const bool ownPageLoading = Loading();
        // 64-bit products: a huge interval must not wrap into a short one.
        if (ownPageLoading || (Services.Followers && Services.Followers->AnyLoading())) {
            if (state.LoadTicks >= int64_t{setting.WebMaxInterval} * 10) {
                if (ownPageLoading)
                    log::Warning("%s did not finish loading within %d s; moving on",
                                 log::MaskAddress(state.CurrentPage).c_str(), setting.WebMaxInterval);
                NextPage();
            } else
                ++state.LoadTicks;
        } else {
            const int64_t due = int64_t{setting.WebInterval} * 10;
            if (state.ShownTicks == -1 || state.ShownTicks >= due)
                NextPage();
            else
                SleepUntilDue(due);
        }
    } catch (const std::exception& error) {
        // A failing step ends this tick only; the next tick tries again.
        log::Warning("the page sequence failed this tick: %s", error.what());
    }
}

bool PageSequencer::Loading()
{
    if (Services.Offline.ProbeRefused())
        Services.State.PageLoading = false;
    return Services.State.PageLoading;
}

// Nothing happens while a page is shown until its time is up, so the timer
// sleeps through the ticks in between instead of waking the saver ten times
// a second; the tick that comes sees the count it would have reached.
void PageSequencer::SleepUntilDue(int64_t due)
{
    PageSequenceState& state = Services.State;
    const auto periods = static_cast<int32_t>(std::min<int64_t>(due - state.ShownTicks, MaxSleepTicks));
    state.ShownTicks += periods;
    if (periods > 1)
        Services.PageTimer->Postpone(periods);
}

void PageSequencer::NextPage()
{
    PageSequenceState& state = Services.State;
    const ContentList& pages = Services.Pages;
    // An empty list opens nothing and every tick asks again; with other
    // monitors that show lists of their own, their pages still change on
    // time.
    if (pages.empty() && !Services.Followers)
        return;

    Services.PageTimer->SetEnabled(false);
    const PageTimerResume resume(*Services.PageTimer, Services.Closed);
    if (pages.empty()) {
        state.ShownTicks = 0;
        state.LoadTicks = 0;
    } else {
        OpenPage(NextIndex());
        if (Services.Closed)
            return;
    }
    if (Services.Followers)
        Services.Followers->FollowNextPage(pages.empty() ? -1 : state.PageIndex);
}

void PageSequencer::FollowNextPage(int32_t leaderIndex)
{
    const PageSequenceState& state = Services.State;
    const auto count = static_cast<int32_t>(Services.Pages.size());
    if (!Services.Main || count == 0)
        return;
    // Only the load limit moves the pages on while one still loads.
    if (state.PageLoading)
        log::Warning("monitor %d: %s did not finish loading within %d s; moving on", Services.MonitorNumber,
                     log::MaskAddress(state.CurrentPage).c_str(), Services.Setting.WebMaxInterval);
    if (Services.LeaderOffset && leaderIndex >= 0)
        OpenPage((leaderIndex + *Services.LeaderOffset) % count);
    else
        OpenPage(NextIndex());
}

int32_t PageSequencer::NextIndex()
{
    const auto count = static_cast<int32_t>(Services.Pages.size());
    if (Services.Setting.WebSequence == PlayOrderShuffle)
        return static_cast<int32_t>(Services.Random.Below(static_cast<uint32_t>(count)));
    const int32_t index = Services.State.PageIndex == -1 ? 0 : Services.State.PageIndex + 1;
    return index > count - 1 ? 0 : index;
}

void PageSequencer::OpenPage(int32_t index)
{
    PageSequenceState& state = Services.State;
    const TSaverSetting& setting = Services.Setting;
    const ContentList& pages = Services.Pages;
    const auto count = static_cast<int32_t>(pages.size());
    state.PageIndex = index;
    // A page still loading behind was given up by the load limit: it is
    // shown as far as it got, as it would have been seen loading without
    // seamless changes, and the next one loads behind it.
    if (Services.Swap && Services.Swap->SettlePending(state.PageLoading))
        state.ShownPage = state.CurrentPage;

    // An entry that does not resolve is opened all the same: the browser
    // shows what it can make of it. A packaged page may take a while to be
    // extracted, and the saver may be closed meanwhile: the page shown until
    // then stays the current (and last) page.
    std::string page = pages[static_cast<size_t>(state.PageIndex)];
    const bool found = ResolveItem(page, Services.Items());
    if (Services.Closed)
        return;
    state.CurrentPage = page;
    if (!Services.Swap)
        state.ShownPage = page;
    const std::string monitor =
        Services.MonitorNumber == 1 ? std::string() : "monitor " + std::to_string(Services.MonitorNumber) + ", ";
    if (found)
        log::Debug("%spage %d of %d: %s", monitor.c_str(), state.PageIndex + 1, count,
                   log::MaskAddress(state.CurrentPage).c_str());
    else
        log::Warning("%spage %d of %d, %s, is not found; it is opened all the same", monitor.c_str(),
                     state.PageIndex + 1, count, log::MaskAddress(state.CurrentPage).c_str());

    state.ShownTicks = 0;
    state.LoadTicks = 0;
    state.PageLoading = true;
    Services.Offline.ReleaseForNewPage();
    CrashRetried = false;
    if (Services.Offline.LastProbeFailed())
        Services.Offline.ShowOfflineCopy();
    else
        Services.Offline.HideOfflineCopy();
    Services.Offline.StartProbe(state.CurrentPage);
    if (Services.Closed)
        return;

    if (!setting.WebOffline || !IsWebAddress(state.CurrentPage)) {
        if (Services.Swap)
            Services.Swap->OpenBehind(state.CurrentPage);
        else
            Services.Main->Navigate(state.CurrentPage);
    } else
        Services.Offline.ShowOfflineCopy();
}

void PageSequencer::PageEvent(Browser& sender, bool complete)
{
    if (&sender == &Services.Window.CacheIE() && !Services.Offline.Engaged())
        return;
    if (complete && Services.Main && Services.State.PageLoading) {
        // Seamless, the page counts once it is shown, and what the browser
        // shown now loads is the page before's; the offline copy counts as
        // it always does.
        if (Services.Swap && &sender != &Services.Window.CacheIE()) {
            if (Services.Swap->IsPending(sender)) {
                log::Debug("page loaded: %s", log::MaskAddress(Services.State.CurrentPage).c_str());
                Services.Swap->DocumentComplete(sender);
            }
        } else {
            log::Debug("page loaded: %s", log::MaskAddress(Services.State.CurrentPage).c_str());
            StartDisplayTime(&sender != &Services.Window.CacheIE());
        }
    }
    Services.Offline.OfflineCopyCheck();
}

void PageSequencer::DocumentDrawn(Browser& sender)
{
    PageSequenceState& state = Services.State;
    if (!Services.Swap || !Services.Swap->DocumentDrawn(sender))
        return;
    state.ShownPage = state.CurrentPage;
    // A page shown from its offline copy has had its display time already.
    if (state.PageLoading) {
        log::Debug("page shown: %s", log::MaskAddress(state.CurrentPage).c_str());
        StartDisplayTime(true);
    }
    Services.Offline.OfflineCopyCheck();
    if (Services.Main)
        Services.Offline.KeepPageSnapshot(*Services.Main);
}

void PageSequencer::StartDisplayTime(bool live)
{
    PageSequenceState& state = Services.State;
    state.PageLoading = false;
    state.ShownTicks = 0;
    // An offline copy shows the page as it looked, and stays where it is.
    if (!live || !Services.Setting.WebAutoScroll || !Services.Main)
        return;
    const PageScrollPlan plan = PlanPageScroll(Services.Setting.WebInterval);
    if (plan.ScrollMs > 0)
        Services.Main->ScrollThrough(plan.PauseMs, plan.ScrollMs);
}

void PageSequencer::IE1DocumentComplete(Browser& sender)
{
    PageEvent(sender, true);
    Services.Offline.KeepPageSnapshot(sender);
}

void PageSequencer::EmbeddedWB1DownloadBegin(Browser& sender)
{
    PageEvent(sender, false);
}

void PageSequencer::WebProcessTerminated(Browser& sender)
{
    // Seamless, the page that counts is the one loading behind, if any.
    Browser* const pageBrowser = Services.Swap ? Services.Swap->PageBrowser() : Services.Main.get();
    if (&sender != pageBrowser)
        return;
    // During the probe's wait the renderer that died held the page before:
    // the new page has not been sent yet, and when it is after the wait it
    // gets a fresh renderer of its own, its retry still unused.
    if (Services.Offline.ProbeWaiting()) {
        log::Debug("the previous page's renderer ended while the next page was probed");
        return;
    }
    // The renderer may have died of the page before this one while this one
    // was loading: give the page one more try in a fresh renderer.
    PageSequenceState& state = Services.State;
    if (state.PageLoading && !CrashRetried) {
        CrashRetried = true;
        pageBrowser->Navigate(state.CurrentPage);
        return;
    }
    // Nothing more will come of this page. Its display time runs as for any
    // shown page, so a page that kills every renderer it gets is not opened
    // again ten times a second.
    state.PageLoading = false;
}

} // namespace websaver
