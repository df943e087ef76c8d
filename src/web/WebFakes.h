/*
 * Stands in for the timers, browser, window, desktop, music and monitor covers of the web window,
 * so that a test can run it without a screen or a main loop. Steps go into the shared CallLog as
 * short texts that tests compare literally, while state that a test sets or reads is kept in
 * public fields. Time passes and snapshots finish when the test says so, through Fire, LoopStarts
 * and the stored callbacks. The log is held by reference and has to outlive the fakes.
 */
#pragma once

#include "music/BackgroundMusic.h"
#include "system/Timer.h"
#include "system/WebWindowHost.h"
#include "web/MonitorCovers.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace websaver::test {

// Every fake writes what it is asked to do into one shared log, so that tests
// can check the order of steps across the window, the desktop and the timers.
using CallLog = std::vector<std::string>;

// A timer that the test drives by hand: LoopStarts and Fire decide whether a tick is due, and Tick
// delivers it to the handler.
class FakeTimer final : public Timer {
public:
    FakeTimer(std::string name, bool enabled, std::function<void()> onTick, CallLog& log)
        : Name(std::move(name)), IsEnabled(enabled), OnTick(std::move(onTick)), Log(log)
    {
    }
    void SetEnabled(bool enabled) override
    {
        // Switching the timer either way starts a fresh period, so a postponement and a tick due
        // at once are both forgotten.
        IsEnabled = enabled;
        SkippedPeriods = 0;
        TickDueAtOnce = false;
        Log.push_back(Name + (enabled ? " on" : " off"));
    }
    bool Enabled() const override { return IsEnabled; }
    void StartAtOnce() override
    {
        IsEnabled = true;
        SkippedPeriods = 0;
        TickDueAtOnce = true;
        Log.push_back(Name + " at once");
    }
    void Postpone(int periods) override
    {
        // Counts the periods that pass without a tick. Postpone(3) stores 2: two calls of Fire are
        // silent and the third ticks; Postpone(1) leaves the next period as it is. The log gets no
        // entry, and a disabled timer stays disabled.
        SkippedPeriods = periods - 1;
        TickDueAtOnce = false;
    }
    // The main loop starts: a tick due at once comes, and no period passes.
    void LoopStarts()
    {
        if (IsEnabled && TickDueAtOnce)
            Tick();
    }
    // The next tick comes the way the main loop would bring it: one due at
    // once comes first; otherwise one period passes, and the timer ticks
    // only while enabled and not postponed.
    void Fire()
    {
        // A disabled timer does not use up its postponed periods.
        if (!IsEnabled)
            return;
        if (TickDueAtOnce) {
            Tick();
            return;
        }
        if (SkippedPeriods > 0) {
            --SkippedPeriods;
            return;
        }
        Tick();
    }

    std::string Name;
    bool IsEnabled;
    int SkippedPeriods = 0;
    bool TickDueAtOnce = false;
    int Ticks = 0; // ticks delivered to the handler
    std::function<void()> OnTick;
    CallLog& Log;

private:
    void Tick()
    {
        // Cleared before the handler runs, because the handler may call StartAtOnce; clearing it
        // afterwards would lose that new request.
        TickDueAtOnce = false;
        ++Ticks;
        OnTick();
    }
};

class FakeTimerFactory final : public TimerFactory {
public:
    explicit FakeTimerFactory(CallLog& log) : Log(log) {}
    std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) override
    {
        // The interval makes the name: 100 gives "timer100", which appears in the log as "timer100
        // on" and is what ByInterval looks for. Two timers with the same interval therefore share
        // a name.
        auto timer = std::make_unique<FakeTimer>("timer" + std::to_string(intervalMs), enabled, std::move(onTick), Log);
        // The caller owns the timer and this list only points to it, so an entry may be used only
        // while the window that asked for the timer exists.
        Created.push_back(timer.get());
        return timer;
    }
    // The timer made last with this interval: an earlier window's timers are gone.
    FakeTimer& ByInterval(int intervalMs)
    {
        // Searched from the newest back, so that the present window's timer is found before one of
        // an earlier window with the same interval.
        for (auto it = Created.rbegin(); it != Created.rend(); ++it)
            if ((*it)->Name == "timer" + std::to_string(intervalMs))
                return **it;
        throw std::logic_error("no such timer");
    }

    CallLog& Log;
    std::vector<FakeTimer*> Created;
};

class FakeBrowser final : public Browser {
public:
    FakeBrowser(std::string name, CallLog& log) : Name(std::move(name)), Log(log) {}
    ~FakeBrowser() override
    {
        // Lets the window host count its living browsers; the hook is empty for a browser made
        // elsewhere, such as the host's Cache.
        if (OnDestroyed)
            OnDestroyed();
    }
    // A copy would carry OnDestroyed along and lower the host's count twice for one browser made.
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;
    void Navigate(const std::string& address) override
    {
        // The attempt is recorded before it can fail, so a test can count navigations that throw.
        // After a failure Location and Document keep the values of the page before.
        Log.push_back(Name + " navigate " + address);
        Navigations.push_back(address);
        // Records whether the page timer was running at the moment of the navigation; without a
        // PageTimer nothing is recorded.
        if (PageTimer)
            TimerStateAtNavigate.push_back(PageTimer->Enabled());
        if (FailNavigation)
            throw std::runtime_error("navigation failed");
        Location = address;
        // The new page has no document until the test sets this to true, as if its server had
        // answered.
        Document = false;
    }
    std::string LocationURL() const override { return Location; }
    BrowserOptions Options() const override { return Current; }
    void SetOptions(const BrowserOptions& options) override
    {
        Log.push_back(Name + " options");
        Current = options;
    }
    DocumentResponse Response() const override { return Answer; }
    // Snapshots wait until the test finishes them.
    void SaveSnapshot(const std::string& path, SnapshotDone done) override
    {
        Log.push_back(Name + " snapshot " + path);
        // The callback is kept and not called here; a test calls it to play a snapshot that ends
        // later, even after other steps.
        Snapshots.push_back({path, std::move(done)});
    }
    bool HasDocument() const override { return Document; }
    void NotifyWhenDrawn() override { Log.push_back(Name + " awaits a frame"); }
    void ScrollThrough(int32_t pauseMs, int32_t scrollMs) override
    {
        Log.push_back(Name + " scrolls " + std::to_string(pauseMs) + "+" + std::to_string(scrollMs));
    }

    std::string Name;
    CallLog& Log;
    std::vector<std::string> Navigations;
    std::string Location;
    BrowserOptions Current;
    bool FailNavigation = false;
    const Timer* PageTimer = nullptr;
    std::vector<bool> TimerStateAtNavigate;
    DocumentResponse Answer{200, "Status: 200 OK\r\n", 0, 0};
    std::vector<std::pair<std::string, SnapshotDone>> Snapshots;
    // The page's server answered: the engine has begun to show it.
    bool Document = false;
    std::function<void()> OnDestroyed;
};

class FakeDialog final : public ScriptDialog {
public:
    void Close() override { Closed = true; }
    bool Closed = false;
};

// The window as a log plus a few switches. It hands out browsers but does not own them, and the
// tests reach into the form through Filter and OnClose.
class FakeWindowHost final : public WebWindowHost {
public:
    explicit FakeWindowHost(CallLog& log) : Log(log), Cache("cache", log) {}

    void MaximizeOnPrimaryMonitor() override { Log.push_back("maximize"); }
    void PlaceAt(int left, int top, int width, int height) override
    {
        Log.push_back("place " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
                      std::to_string(height));
    }
    void MakeTopmost() override { Log.push_back("topmost"); }
    bool IsVisible() const override { return Visible; }
    void Hide() override
    {
        Log.push_back("hide");
        Visible = false;
    }
    void Close() override
    {
        Log.push_back("close");
        // Runs within the call to Close, so a form hooked up here does its closing steps before
        // Close returns to the code that asked for it.
        if (OnClose)
            OnClose();
    }
    void InstallInputFilter(std::function<bool(const InputEvent&)> filter) override
    {
        Log.push_back("input filter");
        Filter = std::move(filter);
    }
    // A browser made while the window holds none is "main" (and Main); one
    // made beside others is "next1", "next2" ... by the number made before
    // it. Made lists every one, in order; Live counts those not destroyed.
    std::unique_ptr<Browser> CreateMainBrowser(BrowserEvents&) override
    {
        Log.push_back("create browser");
        // The request is logged even when it is refused. The limit counts every browser ever made,
        // destroyed ones too: with a limit of 1 the first request succeeds and the second gets
        // null.
        if (!BrowserCanBeCreated || Made.size() >= BrowsersThatCanBeMade)
            return nullptr;
        auto browser = std::make_unique<FakeBrowser>(Live == 0 ? "main" : "next" + std::to_string(Made.size()), Log);
        // Changes only when no browser is alive, so one made beside the main browser does not
        // become Main, even when it is shown in front later.
        if (Live == 0)
            Main = browser.get();
        ++Live;
        // The hook points back to this host, which therefore has to outlive the browsers it has
        // made.
        browser->OnDestroyed = [this] { --Live; };
        Made.push_back(browser.get());
        return browser;
    }
    void ShowBrowser(Browser& browser) override
    {
        // The cast to a reference throws std::bad_cast for a browser that is not a fake, which
        // fails the test instead of logging a wrong name.
        Log.push_back("show " + dynamic_cast<FakeBrowser&>(browser).Name);
        InFront = &browser;
    }
    Browser& CacheIE() override { return Cache; }
    void SetOfflinePanelVisible(bool visible) override
    {
        Log.push_back(visible ? "offline panel shown" : "offline panel hidden");
        OfflinePanelVisible = visible;
    }
    void SetStatusLineVisible(bool visible) override { Log.push_back(visible ? "status shown" : "status hidden"); }
    // Not logged: a test reads the last text here, and status changes do not disturb a comparison
    // of the steps.
    void SetStatusText(const std::string& text) override { StatusText = text; }
    void ShowMessageBox(const std::string& text, const std::string& caption) override
    {
        Log.push_back("message " + caption + ": " + text);
    }

    CallLog& Log;
    FakeBrowser Cache;
    FakeBrowser* Main = nullptr;
    std::vector<FakeBrowser*> Made;
    int Live = 0;
    const Browser* InFront = nullptr;
    bool Visible = true;
    bool BrowserCanBeCreated = true;
    size_t BrowsersThatCanBeMade = 1000;
    bool OfflinePanelVisible = false;
    std::string StatusText = " ...";
    std::function<bool(const InputEvent&)> Filter;
    std::function<void()> OnClose;
};

class FakeDesktop final : public Desktop {
public:
    explicit FakeDesktop(CallLog& log) : Log(log) {}
    std::vector<MonitorRect> Monitors() const override { return MonitorList; }
    std::optional<PointerPosition> Pointer() const override { return PointerAt; }
    void SetScreensaverRunning(bool running) override { Log.push_back(running ? "saver running" : "saver ended"); }
    void ShowCursor(bool show) override { Log.push_back(show ? "cursor shown" : "cursor hidden"); }
    void OpenWebAddress(const std::string& address) override
    {
        Log.push_back("open web " + address);
        Launched.push_back("web " + address);
    }
    void OpenLocalPageInBrowser(const std::string& path) override
    {
        Log.push_back("open page " + path);
        Launched.push_back("page " + path);
    }

    CallLog& Log;
    std::vector<MonitorRect> MonitorList{{0, 0, 1024, 768}};
    // Lies inside the single default monitor; a test may set nullopt for a pointer whose place is
    // unknown.
    std::optional<PointerPosition> PointerAt = PointerPosition{500, 400};
    std::vector<std::string> Launched;
};

class FakeMusic final : public BackgroundMusic {
public:
    explicit FakeMusic(CallLog& log) : Log(log) {}
    void WebMusicStep() override { Log.push_back("music step"); }
    void ClearMusicList() override { Log.push_back("clear music list"); }
    void StopMusic(bool releaseMci) override { Log.push_back(releaseMci ? "stop music released" : "stop music"); }
    CallLog& Log;
};

class FakeCovers final : public MonitorCovers {
public:
    explicit FakeCovers(CallLog& log) : Log(log) {}
    void CreateMonitorCovers() override { Log.push_back("create covers"); }
    void FreeMonitorCovers() override
    {
        // Logged before the throw, so a test can tell that the step was tried and then look at
        // what was still done after it.
        Log.push_back("free covers");
        if (FailToFree)
            throw std::runtime_error("covers cannot be freed");
    }
    void FollowMonitors() override { Log.push_back("follow monitors"); }
    CallLog& Log;
    bool FailToFree = false;
};

} // namespace websaver::test
