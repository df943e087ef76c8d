/*
 * Runs the page sequence on one monitor besides the primary one. The constructor joins the window,
 * the offline view, the page swap and the page sequence; FormShow then makes the browser and
 * starts the sequence, and later page changes come in through FollowNextPage. Browser events go
 * mainly to the sequence and probe results to the offline view, and these parts work on the same
 * window and sequence state.
 */
#include "web/MonitorPageForm.h"

#include "system/Log.h"
#include "web/StatusLine.h"
#include "web/WebBrowserOptions.h"

namespace websaver {

// Window has to be initialised before the parts that take `*Window`, and OfflineView and Swap
// before Pages, which is given both; the order of the members in the class decides this. The
// factory receives `*this` while those parts do not exist yet, so no event may arrive before the
// constructor is done. Pages gets no page timer, and gets Swap only when WebSeamless is set.
TMonitorPageForm::TMonitorPageForm(MonitorPageServices services, MonitorPageWindowFactory& windows,
                                   const MonitorRect& area)
    : Services(std::move(services)),
      Window(windows.CreateMonitorPageWindow(area, *this)),
      OfflineView(OfflineCopyServices{.Setting = Services.Setting,
                                      .OfflinePage = Services.Setting.OfflinePage,
                                      .Items = Services.Items,
                                      .State = OfflineState,
                                      .Sequence = SequenceState,
                                      .Window = *Window,
                                      .Main = Main,
                                      .ProbeEvents = *this,
                                      .Probe = Services.Probe,
                                      .Cache = Services.Cache,
                                      .Closed = Services.Closed}),
      Swap(PageSwapServices{.Setting = Services.Setting, .Window = *Window, .Events = *this, .Main = Main}),
      Pages(PageSequenceServices{.Setting = Services.Setting,
                                 .Random = Services.Random,
                                 .Items = Services.Items,
                                 .State = SequenceState,
                                 .Window = *Window,
                                 .Main = Main,
                                 .PageTimer = nullptr,
                                 .Offline = OfflineView,
                                 .Closed = Services.Closed,
                                 .Pages = Services.Pages,
                                 .LeaderOffset = Services.LeaderOffset,
                                 .MonitorNumber = Services.MonitorNumber,
                                 .Swap = Services.Setting.WebSeamless ? &Swap : nullptr})
{
}

TMonitorPageForm::~TMonitorPageForm() = default;

void TMonitorPageForm::FormShow()
{
    Window->MakeTopmost();
    Window->SetStatusLineVisible(Services.Setting.WebShowStatus);
    Main = Window->CreateMainBrowser(*this);
    // The primary monitor's window tells the user; this one stays black.
    if (!Main) {
        log::Warning("monitor %d: no web browser could be made; it stays black", Services.MonitorNumber);
        return;
    }
    // The options are applied before Restart, so they are in place when the sequence begins.
    ApplyBrowserOptions(*Main, Services.Setting);
    // A seamless sequence starts with the browser not yet shown; Pages holds Swap in that case.
    if (!Services.Setting.WebSeamless)
        Window->ShowBrowser(*Main);
    Pages.Restart();
}

void TMonitorPageForm::PlaceAt(const MonitorRect& area)
{
    Window->PlaceAt(area.X, area.Y, area.Width, area.Height);
}

void TMonitorPageForm::Hide()
{
    Window->Hide();
}

void TMonitorPageForm::FollowNextPage(int32_t leaderIndex)
{
    Pages.FollowNextPage(leaderIndex);
}

// A monitor without a browser is never loading, so nobody waits for it.
bool TMonitorPageForm::Loading()
{
    return Main && Pages.Loading();
}

void TMonitorPageForm::IE1DocumentComplete(Browser& sender)
{
    Pages.IE1DocumentComplete(sender);
}

void TMonitorPageForm::EmbeddedWB1DownloadBegin(Browser& sender)
{
    Pages.EmbeddedWB1DownloadBegin(sender);
}

void TMonitorPageForm::DocumentDrawn(Browser& sender)
{
    Pages.DocumentDrawn(sender);
}

// Only ever sets `cancel`; with WebStopPopup off, the caller's value stands.
void TMonitorPageForm::IE1NewWindow2(Browser&, bool& cancel)
{
    if (Services.Setting.WebStopPopup)
        cancel = true;
}

// Closes every dialog at once, whatever the settings, so a script never waits here for an answer.
void TMonitorPageForm::IE1ShowDialog(Browser&, ScriptDialog& dialog)
{
    dialog.Close();
}

// Swap is asked first, and text it holds back leaves the status line as it was.
void TMonitorPageForm::IE1StatusTextChange(Browser& sender, const std::string& text)
{
    if (Swap.HoldStatusText(sender, text))
        return;
    Window->SetStatusText(StatusLineText(text));
}

void TMonitorPageForm::WebProcessTerminated(Browser& sender)
{
    Pages.WebProcessTerminated(sender);
}

// Probe results arrive here because the constructor names this form as the receiver of
// ProbeEvents.
void TMonitorPageForm::HttpCli1RequestHeaderEnd(int32_t statusCode)
{
    OfflineView.HttpCli1RequestHeaderEnd(statusCode);
}

void TMonitorPageForm::HttpCli1RequestDone(bool failed)
{
    OfflineView.HttpCli1RequestDone(failed);
}

} // namespace websaver
