#pragma once

#include "startup/Folders.h"
#include "startup/SaverSetting.h"
#include "startup/StartupState.h"
#include "system/Browser.h"
#include "system/Timer.h"
#include "system/WebWindowHost.h"
#include "web/WebState.h"

#include <memory>
#include <string>

namespace websaver {

class BackgroundMusic;
class HttpProbe;
class MonitorCovers;
class PayloadSource;

// What taking the window down works with. Whatever is null is not there to
// stop.
struct ShutdownServices {
    // Set once the window closes; every other part of the window reads it.
    bool& Closed;
    const StartupState& Start;
    const TSaverSetting& Setting;
    const Folders& Folder;
    // The page shown last, handed to the user's browser.
    const PageSequenceState& Sequence;
    WebWindowHost& Window;
    Desktop& Desk;
    Timer& PageTimer;
    const std::unique_ptr<Browser>& Main;
    PayloadSource* Payload = nullptr;
    MonitorCovers* Covers = nullptr;
    BackgroundMusic* Music = nullptr;
    HttpProbe* Probe = nullptr;
    // Where a packaged last page is copied so that it outlives the run.
    std::string LastPageFolder;
};

// Taking the web window down, and handing the last page to the user's browser.
class Shutdown {
public:
    explicit Shutdown(ShutdownServices services);

    // Runs once, when the window closes.
    void FormClose();
    void SetSaverRunning(bool ending, bool touchCursor);
    void HandOffLastPage();

private:
    ShutdownServices Services;
};

} // namespace websaver
