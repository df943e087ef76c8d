#pragma once

#include "content/ItemReference.h"
#include "startup/Startup.h"
#include "web/Browser.h"
#include "web/HttpProbe.h"
#include "web/IECache.h"
#include "web/InputEvent.h"
#include "web/InputFilter.h"
#include "web/MonitorPlacement.h"
#include "web/Timer.h"
#include "web/WebState.h"
#include "web/WebWindowHost.h"

#include <memory>
#include <string>

namespace websaver {

class BackgroundMusic;
class MonitorCovers;
class PageCache;
class PayloadSource;

// What the web window works with. The music and the covers are optional:
// without them the window runs silent and leaves other monitors alone.
// Without the probe every page counts as reachable; without the page cache
// no page is found there.
struct WebFormServices {
    SaverProcess& Process;
    WebState& State;
    WebWindowHost& Window;
    Desktop& Desk;
    TimerFactory& Timers;
    PayloadSource* Payload = nullptr;
    BackgroundMusic* Music = nullptr;
    MonitorCovers* Covers = nullptr;
    // Where a packaged last page is copied so that it outlives the run.
    std::string LastPageFolder;
    HttpProbe* Probe = nullptr;
    PageCache* Cache = nullptr;
};

// The full-screen web window that runs the saver: it shows the pages of the
// Web list one after another, watches the input that ends the saver, and
// takes everything down when it closes. Its handlers carry the names of the
// events that call them.
class TWebFullscreenForm final : public BrowserEvents, public HttpProbeEvents {
public:
    explicit TWebFullscreenForm(WebFormServices services);
    ~TWebFullscreenForm() override;

    // Window events.
    void FormShow();
    void FormClose();
    // A monitor was added, removed or changed while the window is up.
    void MonitorsChanged();

    // Page sequence.
    void Timer1Timer();
    void SleepUntilDue(int64_t due);
    void NextPage();
    void PageEvent(Browser& sender, bool complete);

    // Browser events.
    void IE1DocumentComplete(Browser& sender) override;
    void EmbeddedWB1DownloadBegin(Browser& sender) override;
    void IE1NewWindow2(Browser& sender, bool& cancel) override;
    void IE1ShowDialog(Browser& sender, ScriptDialog& dialog) override;
    void IE1StatusTextChange(Browser& sender, const std::string& text) override;
    void WebProcessTerminated(Browser& sender) override;

    // Exit conditions.
    bool ApplicationEvents1Message(const InputEvent& event);
    void MouseTimerTimer();

    // Offline copy and probe.
    void StartProbe(const std::string& address);
    void HttpCli1RequestHeaderEnd(int32_t statusCode) override;
    void HttpCli1RequestDone(bool failed) override;
    void EvaluateProbe();
    void ShowOfflineCopy();
    void HideOfflineCopy();
    void OfflineCopyCheck();
    std::string FindInCache(const std::string& address);
    void IECache1Entry(TIECache& sender, bool& cancel);
    // A page that loaded online is kept in the page cache for the day its
    // site is down.
    void KeepPageSnapshot(Browser& sender);

    Browser* CreateMainBrowser(Browser* existing);
    void SetSaverRunning(bool ending, bool touchCursor);
    void HandOffLastPage();

    Browser* MainBrowser() const { return Main.get(); }
    const Timer& Timer1() const { return *PageTimer; }
    const Timer& MouseTimer() const { return *AllowanceTimer; }

    InputFilter& Input() { return Exit; }

private:
    ItemContext Items() const;

    WebFormServices Services;
    std::unique_ptr<Browser> Main;
    std::unique_ptr<Timer> PageTimer;
    std::unique_ptr<Timer> AllowanceTimer;
    TIECache IECache1;
    bool CrashRetried = false; // the current page was reopened after a renderer crash
    bool ProbeWaiting = false; // the probe's nested wait runs
    bool Closed = false;
    MonitorPlacement Placement;
    InputFilter Exit;
};

} // namespace websaver
