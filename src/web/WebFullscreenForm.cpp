/*
 * Joins the parts of the full-screen web window and passes events between them. The constructor
 * builds the parts around shared state, FormShow places the window, makes the browser and starts
 * the page timer, and from then on ticks and page events go to the page sequence, input to the
 * filter, probe answers to the offline copy and the close to the teardown. Few decisions are made
 * here: what to do without a browser, with popups and dialogs, and with status text.
 */
#include "web/WebFullscreenForm.h"

#include "music/BackgroundMusic.h"
#include "web/StatusLine.h"
#include "web/WebBrowserOptions.h"

namespace websaver {

namespace {

// Ten ticks make a second. The test fixture finds the page timer by this interval, so the two have
// to change together.
constexpr int PageTickMs = 100;

} // namespace

// The order of the members in the class is the order of construction, and later parts refer to
// earlier ones: Sequence needs PageTimer, OfflineView and Swap to exist. The timer starts disabled
// because its handler uses Sequence, which is not built yet. Main is still empty; the parts refer
// to the pointer itself and so see the browser that FormShow makes later. WebSeamless is read here
// once to decide whether Sequence gets the Swap, so it has to be set before the window is made.
TWebFullscreenForm::TWebFullscreenForm(WebFormServices services)
    : Services(std::move(services)),
      PageTimer(Services.Timers.CreateTimer(PageTickMs, false, [this] { Timer1Timer(); })),
      OfflineView(OfflineCopyServices{.Setting = Services.Setting,
                                      .OfflinePage = Services.Setting.OfflinePage,
                                      .Items = [this] { return Items(); },
                                      .State = Services.State.Offline,
                                      .Sequence = Services.State.Sequence,
                                      .Window = Services.Window,
                                      .Main = Main,
                                      .ProbeEvents = *this,
                                      .Probe = Services.Probe,
                                      .Cache = Services.Cache,
                                      .Closed = Closed}),
      Swap(PageSwapServices{.Setting = Services.Setting, .Window = Services.Window, .Events = *this, .Main = Main}),
      Sequence(PageSequenceServices{.Setting = Services.Setting,
                                    .Random = Services.Random,
                                    .Items = [this] { return Items(); },
                                    .State = Services.State.Sequence,
                                    .Window = Services.Window,
                                    .Main = Main,
                                    .PageTimer = PageTimer.get(),
                                    .Offline = OfflineView,
                                    .Closed = Closed,
                                    .Pages = Services.Setting.Web,
                                    .LeaderOffset = std::nullopt,
                                    .Followers = Services.Followers,
                                    .Swap = Services.Setting.WebSeamless ? &Swap : nullptr}),
      Placement(MonitorPlacementServices{.Setting = Services.Setting,
                                         .Window = Services.Window,
                                         .Desk = Services.Desk,
                                         .Covers = Services.Covers,
                                         .Closed = Closed}),
      Exit(InputFilterServices{.Setting = Services.Setting,
                               .State = Services.State.Exit,
                               .Window = Services.Window,
                               .Desk = Services.Desk,
                               .MonotonicMs = Services.MonotonicMs}),
      Teardown(ShutdownServices{.Closed = Closed,
                             .Start = Services.Start,
                             .Setting = Services.Setting,
                             .Folder = Services.Folder,
                             .Sequence = Services.State.Sequence,
                             .Window = Services.Window,
                             .Desk = Services.Desk,
                             .PageTimer = *PageTimer,
                             .Main = Main,
                             .Payload = Services.Payload,
                             .Covers = Services.Covers,
                             .Music = Services.Music,
                             .Probe = Services.Probe,
                             .LastPageFolder = Services.LastPageFolder})
{
}

// Members are destroyed in reverse order, so the parts go before the timer and the browser they
// refer to.
TWebFullscreenForm::~TWebFullscreenForm() = default;

// The input filter comes first so that the window can be ended even if no browser can be made. The
// browser gets its options before anything is opened in it, and the page timer starts last, when
// the sequence it drives has been restarted.
void TWebFullscreenForm::FormShow()
{
    const TSaverSetting& setting = Services.Setting;
    // Inside another program's window that program decides when the saver
    // ends, and stops it with a signal.
    if (!IsHostedRun(Services.Start))
        Services.Window.InstallInputFilter(
            [this](const InputEvent& event) { return ApplicationEvents1Message(event); });
    Exit.RememberPointer();

    Placement.PlaceOnMonitors(false);
    Services.Window.MakeTopmost();
    Exit.RefillAllowance();

    // Without a browser the window stays up, black, and still ends on input.
    if (!CreateMainBrowser(Main.get()))
        return;
    ApplyBrowserOptions(*Main, setting);
    // Seamless, the window stays black until the first page has drawn.
    if (!setting.WebSeamless)
        Services.Window.ShowBrowser(*Main);

    Sequence.Restart();
    if (Services.Music)
        Services.Music->WebMusicStep();
    Services.Window.SetStatusLineVisible(setting.WebShowStatus);
    Teardown.SetSaverRunning(false, !setting.ShowCursor);
    // The first page opens as soon as the main loop runs, not a tick later;
    // not here, since the window is not on screen yet and the probe of a web
    // address waits in a nested loop.
    PageTimer->StartAtOnce();
}

void TWebFullscreenForm::FormClose()
{
    Teardown.FormClose();
}

void TWebFullscreenForm::MonitorsChanged()
{
    Placement.MonitorsChanged();
}

// Reached through the handler that the constructor gave to PageTimer, at first as soon as the main
// loop runs and then every PageTickMs while the timer is enabled.
void TWebFullscreenForm::Timer1Timer()
{
    Sequence.Timer1Timer();
}

bool TWebFullscreenForm::ApplicationEvents1Message(const InputEvent& event)
{
    return Exit.ApplicationEvents1Message(event);
}

void TWebFullscreenForm::IE1DocumentComplete(Browser& sender)
{
    Sequence.IE1DocumentComplete(sender);
}

void TWebFullscreenForm::EmbeddedWB1DownloadBegin(Browser& sender)
{
    Sequence.EmbeddedWB1DownloadBegin(sender);
}

void TWebFullscreenForm::DocumentDrawn(Browser& sender)
{
    Sequence.DocumentDrawn(sender);
}

void TWebFullscreenForm::WebProcessTerminated(Browser& sender)
{
    Sequence.WebProcessTerminated(sender);
}

// This form is the ProbeEvents of OfflineView, so the answers to a probe come here and go straight
// back to that part.
void TWebFullscreenForm::HttpCli1RequestHeaderEnd(int32_t statusCode)
{
    OfflineView.HttpCli1RequestHeaderEnd(statusCode);
}

void TWebFullscreenForm::HttpCli1RequestDone(bool failed)
{
    OfflineView.HttpCli1RequestDone(failed);
}

// Hands back an existing browser untouched, so a second call makes no other. Otherwise the new one
// is kept in Main, where the parts find it; on failure Main stays empty, the user is told and the
// caller gets null.
Browser* TWebFullscreenForm::CreateMainBrowser(Browser* existing)
{
    if (existing)
        return existing;
    Main = Services.Window.CreateMainBrowser(*this);
    if (!Main)
        Services.Window.ShowMessageBox(Services.BrowserFailureMessage, "Error");
    return Main.get();
}

void TWebFullscreenForm::IE1NewWindow2(Browser&, bool& cancel)
{
    // Sets cancel but does not clear it: with popups allowed, the caller's own value stands.
    if (Services.Setting.WebStopPopup)
        cancel = true;
}

void TWebFullscreenForm::IE1ShowDialog(Browser&, ScriptDialog& dialog)
{
    // Closed whatever the settings say, since a page's script would otherwise wait for an answer
    // that nobody gives to a screen saver.
    dialog.Close();
}

void TWebFullscreenForm::IE1StatusTextChange(Browser& sender, const std::string& text)
{
    // The swap is asked first: when it keeps the text for itself, the line goes on showing what it
    // showed. Other text passes through StatusLineText, which masks a user name and password in a
    // link.
    if (Swap.HoldStatusText(sender, text))
        return;
    Services.Window.SetStatusText(StatusLineText(text));
}

// Built anew at each call. The parts receive a function that calls this and not a finished
// context, so they work with the folders and the package state of that moment.
ItemContext TWebFullscreenForm::Items() const
{
    const Folders& folders = Services.Folder;
    return ItemContext{Services.Start.PackageFound, folders.WorkFolder, folders.ExeFolder,
                       folders.InstallFolder, Services.Payload};
}

} // namespace websaver
