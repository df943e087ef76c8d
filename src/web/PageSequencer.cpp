// The page sequence of the web window: which page comes next, when it counts
// as loaded, and when the next one follows.

#include "platform/Log.h"
#include "web/PageAddress.h"
#include "web/WebFullscreenForm.h"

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

void TWebFullscreenForm::Timer1Timer()
{
    // No desktop-wide input hook is counted down here: the input filter and
    // the window's input grab already see every key and pointer event.
    if (!Main)
        return;

    WebState& state = Services.State;
    const TSaverSetting& setting = Services.Process.Setting;
    try {
        if (state.Offline.ProbeState == 2 && state.Offline.ProbeStatus >= 400)
            state.Sequence.PageLoading = false;
        // 64-bit products: a huge interval must not wrap into a short one.
        if (state.Sequence.PageLoading) {
            if (state.Sequence.LoadTicks >= int64_t{setting.WebMaxInterval} * 10) {
                log::Warning("%s did not finish loading within %d s; moving on",
                             log::MaskAddress(state.Sequence.CurrentPage).c_str(), setting.WebMaxInterval);
                NextPage();
            } else
                ++state.Sequence.LoadTicks;
        } else {
            const int64_t due = int64_t{setting.WebInterval} * 10;
            if (state.Sequence.ShownTicks == -1 || state.Sequence.ShownTicks >= due)
                NextPage();
            else
                SleepUntilDue(due);
        }
    } catch (const std::exception& error) {
        // A failing step ends this tick only; the next tick tries again.
        log::Warning("the page sequence failed this tick: %s", error.what());
    }
}

// Nothing happens while a page is shown until its time is up, so the timer
// sleeps through the ticks in between instead of waking the saver ten times
// a second; the tick that comes sees the count it would have reached.
void TWebFullscreenForm::SleepUntilDue(int64_t due)
{
    WebState& state = Services.State;
    const auto periods = static_cast<int32_t>(std::min<int64_t>(due - state.Sequence.ShownTicks, MaxSleepTicks));
    state.Sequence.ShownTicks += periods;
    if (periods > 1)
        PageTimer->Postpone(periods);
}

void TWebFullscreenForm::NextPage()
{
    WebState& state = Services.State;
    const TSaverSetting& setting = Services.Process.Setting;
    const ContentList& pages = setting.Web;
    if (pages.empty())
        return;

    PageTimer->SetEnabled(false);
    const PageTimerResume resume(*PageTimer, Closed);

    const auto count = static_cast<int32_t>(pages.size());
    if (setting.WebSequence == PlayOrderShuffle) {
        state.Sequence.PageIndex = static_cast<int32_t>(Services.Process.Random.Below(static_cast<uint32_t>(count)));
    } else {
        state.Sequence.PageIndex = state.Sequence.PageIndex == -1 ? 0 : state.Sequence.PageIndex + 1;
        if (state.Sequence.PageIndex > count - 1)
            state.Sequence.PageIndex = 0;
    }

    // An entry that does not resolve is opened all the same: the browser
    // shows what it can make of it. A packaged page may take a while to be
    // extracted, and the saver may be closed meanwhile: the page shown until
    // then stays the current (and last) page.
    std::string page = pages[static_cast<size_t>(state.Sequence.PageIndex)];
    const bool found = ResolveItem(page, Items());
    if (Closed)
        return;
    state.Sequence.CurrentPage = page;
    if (found)
        log::Debug("page %d of %d: %s", state.Sequence.PageIndex + 1, count, log::MaskAddress(state.Sequence.CurrentPage).c_str());
    else
        log::Warning("page %d of %d, %s, is not found; it is opened all the same", state.Sequence.PageIndex + 1, count,
                     log::MaskAddress(state.Sequence.CurrentPage).c_str());

    state.Sequence.ShownTicks = 0;
    state.Sequence.LoadTicks = 0;
    state.Sequence.PageLoading = true;
    state.Offline.OfflineCopyEngaged = false;
    CrashRetried = false;
    if (state.Offline.ProbeStatus >= 400)
        ShowOfflineCopy();
    else
        HideOfflineCopy();
    StartProbe(state.Sequence.CurrentPage);
    if (Closed)
        return;

    if (!setting.WebOffline || !IsWebAddress(state.Sequence.CurrentPage))
        Main->Navigate(state.Sequence.CurrentPage);
    else
        ShowOfflineCopy();
}

void TWebFullscreenForm::PageEvent(Browser& sender, bool complete)
{
    if (&sender == &Services.Window.CacheIE() && !Services.State.Offline.OfflineCopyEngaged)
        return;
    if (complete && Main && Services.State.Sequence.PageLoading) {
        Services.State.Sequence.PageLoading = false;
        log::Debug("page loaded: %s", log::MaskAddress(Services.State.Sequence.CurrentPage).c_str());
    }
    OfflineCopyCheck();
}

void TWebFullscreenForm::IE1DocumentComplete(Browser& sender)
{
    PageEvent(sender, true);
    KeepPageSnapshot(sender);
}

void TWebFullscreenForm::EmbeddedWB1DownloadBegin(Browser& sender)
{
    PageEvent(sender, false);
}

void TWebFullscreenForm::WebProcessTerminated(Browser& sender)
{
    if (&sender != Main.get())
        return;
    // During the probe's wait the renderer that died held the page before:
    // the new page has not been sent yet, and when it is after the wait it
    // gets a fresh renderer of its own, its retry still unused.
    if (ProbeWaiting) {
        log::Debug("the previous page's renderer ended while the next page was probed");
        return;
    }
    // The renderer may have died of the page before this one while this one
    // was loading: give the page one more try in a fresh renderer.
    WebState& state = Services.State;
    if (state.Sequence.PageLoading && !CrashRetried) {
        CrashRetried = true;
        Main->Navigate(state.Sequence.CurrentPage);
        return;
    }
    // Nothing more will come of this page. Its display time runs as for any
    // shown page, so a page that kills every renderer it gets is not opened
    // again ten times a second.
    state.Sequence.PageLoading = false;
}

} // namespace websaver
