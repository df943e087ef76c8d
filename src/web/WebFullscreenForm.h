#pragma once

#include "content/ItemReference.h"
#include "startup/Folders.h"
#include "startup/RandomGenerator.h"
#include "startup/SaverSetting.h"
#include "startup/StartupState.h"
#include "system/Browser.h"
#include "system/HttpProbe.h"
#include "system/InputEvent.h"
#include "system/Timer.h"
#include "system/WebWindowHost.h"
#include "web/InputFilter.h"
#include "web/MonitorPlacement.h"
#include "web/OfflineCopy.h"
#include "web/PageSequencer.h"
#include "web/PageSwap.h"
#include "web/Shutdown.h"
#include "web/WebState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace websaver {

class BackgroundMusic;
class MonitorCovers;
class PageCache;
class PageFollowers;
class PayloadSource;

// What the web window works with. The music and the covers are optional:
// without them the window runs silent and leaves other monitors alone.
// Without the probe every page counts as reachable; without the page cache
// no page is found there.
struct WebFormServices {
    // The parts of the process that its subsystems use; the settings are
    // not const because the offline copy gives the placeholder page a
    // default on first use.
    TSaverSetting& Setting;
    const StartupState& Start;
    const Folders& Folder;
    RandomGenerator& Random;
    WebState& State;
    WebWindowHost& Window;
    Desktop& Desk;
    TimerFactory& Timers;
    // Milliseconds on a clock that never goes back.
    std::function<int64_t()> MonotonicMs;
    PayloadSource* Payload = nullptr;
    BackgroundMusic* Music = nullptr;
    MonitorCovers* Covers = nullptr;
    // Where a packaged last page is copied so that it outlives the run.
    std::string LastPageFolder;
    HttpProbe* Probe = nullptr;
    PageCache* Cache = nullptr;
    // The other monitors' windows when every monitor shows pages of its
    // own; they change pages with this one.
    PageFollowers* Followers = nullptr;
    // What the user is told when no browser control can be made, as it is
    // on this system.
    std::string BrowserFailureMessage =
        "Creating the web browser failed: the WebKitGTK web engine could not be started.";
};

// The full-screen web window that runs the saver: it shows the pages of the
// Web list one after another, watches the input that ends the saver, and
// takes everything down when it closes. It makes the parts that do this,
// each given only what it uses, and hands each event to the part it
// concerns; its handlers carry the names of the events that call them.
class TWebFullscreenForm final : public BrowserEvents, public HttpProbeEvents {
public:
    explicit TWebFullscreenForm(WebFormServices services);
    ~TWebFullscreenForm() override;

    // Window events.
    void FormShow();
    void FormClose();
    // A monitor was added, removed or changed while the window is up.
    void MonitorsChanged();

    // Timers.
    void Timer1Timer();

    // Input of every saver window.
    bool ApplicationEvents1Message(const InputEvent& event);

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
    const Timer& Timer1() const { return *PageTimer; }

    // The parts whose steps are also reached from outside their events.
    OfflineCopy& Offline() { return OfflineView; }
    InputFilter& Input() { return Exit; }
    Shutdown& Closing() { return Teardown; }

private:
    Browser* CreateMainBrowser(Browser* existing);
    ItemContext Items() const;

    WebFormServices Services;
    // Set by the close and read by every part: a close that comes during the
    // probe's nested wait or a page's extraction stops the steps after it.
    bool Closed = false;
    std::unique_ptr<Browser> Main;
    std::unique_ptr<Timer> PageTimer;
    OfflineCopy OfflineView;
    PageSwap Swap;
    PageSequencer Sequence;
    MonitorPlacement Placement;
    InputFilter Exit;
    Shutdown Teardown;
};

} // namespace websaver
