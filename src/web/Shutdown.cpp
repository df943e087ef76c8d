#include "web/Shutdown.h"

#include "music/BackgroundMusic.h"
#include "system/CallbackGuard.h"
#include "system/HttpProbe.h"
#include "system/Log.h"
#include "system/PayloadSource.h"
#include "web/LastPageHandOff.h"
#include "web/MonitorCovers.h"

namespace websaver {

Shutdown::Shutdown(ShutdownServices services) : Services(std::move(services)) {}

void Shutdown::FormClose()
{
    if (Services.Closed)
        return;
    Services.Closed = true;

    // An item being extracted for the next page or music stops first: the
    // wait for it runs the loop that brought this close, and the run can
    // end only once that wait is over.
    if (Services.Payload)
        platform::GuardCallback("stopping the extraction", [this] { Services.Payload->StopExtracting(); });

    // The saver ends whatever happens here. Each step is a boundary of its
    // own: one that fails is logged, and the steps after it still run.
    platform::GuardCallback("hiding the window", [this] { Services.Window.Hide(); });
    if (Services.Covers)
        platform::GuardCallback("freeing the covers", [this] { Services.Covers->FreeMonitorCovers(); });
    platform::GuardCallback("ending the screensaver state", [this] { SetSaverRunning(true, true); });
    Services.PageTimer.SetEnabled(false);
    if (Services.Music) {
        platform::GuardCallback("stopping the music", [this] {
            Services.Music->ClearMusicList();
            Services.Music->StopMusic(true);
        });
    }
    // A probe still waiting for its server ends now, in every mode: closing
    // never waits for a server.
    if (Services.Probe)
        platform::GuardCallback("aborting the probe", [this] { Services.Probe->Abort(); });
    const StartupState& start = Services.Start;
    if (Services.Main && start.RunMode != RunModeRun)
        platform::GuardCallback("blanking the browser", [this] { Services.Main->Navigate("about:blank"); });
    // The program whose window the saver draws into ends it when the screen
    // wakes, and as well to show another saver or another preview; a page
    // opened each time would be a surprise.
    if ((start.RunMode == RunModeRun || start.RunAsExe) && !IsHostedRun(start))
        platform::GuardCallback("handing off the last page", [this] { HandOffLastPage(); });
}

void Shutdown::HandOffLastPage()
{
    // The page on the screen: seamless, the one loading behind has not been
    // seen yet. Before any page has been shown, the one being opened.
    const PageSequenceState& sequence = Services.Sequence;
    const std::string& shown = sequence.ShownPage.empty() ? sequence.CurrentPage : sequence.ShownPage;
    if (!Services.Setting.WebLastPage || shown.empty())
        return;
    const LastPageHandOff handOff = ChooseLastPageHandOff(shown);
    switch (handOff.Target) {
    case LastPageHandOff::Kind::WebAddress:
        log::Debug("last page to the web browser: %s", log::MaskAddress(handOff.Address).c_str());
        Services.Desk.OpenWebAddress(handOff.Address);
        break;
    case LastPageHandOff::Kind::LocalPage: {
        const std::string page =
            KeepPackagePage(handOff.Address, Services.Folder, Services.LastPageFolder);
        log::Debug("last page to the web browser: %s", page.c_str());
        Services.Desk.OpenLocalPageInBrowser(page);
        break;
    }
    case LastPageHandOff::Kind::Refused:
        log::Warning("the last page %s is not a web address or a file here; it is not opened",
                     log::MaskAddress(handOff.Address).c_str());
        break;
    }
}

void Shutdown::SetSaverRunning(bool ending, bool touchCursor)
{
    const bool running = !ending && Services.Start.ParentWindowHandle == 0;
    Services.Desk.SetScreensaverRunning(running);
    if (touchCursor)
        Services.Desk.ShowCursor(!running);
}

} // namespace websaver
