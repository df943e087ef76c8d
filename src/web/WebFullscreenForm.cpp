#include "web/WebFullscreenForm.h"

#include "music/BackgroundMusic.h"
#include "platform/Log.h"
#include "web/WebBrowserOptions.h"

namespace websaver {

namespace {

constexpr int PageTickMs = 100;
constexpr int AllowanceRefillMs = 3000;

} // namespace

TWebFullscreenForm::TWebFullscreenForm(WebFormServices services)
    : Services(std::move(services)),
      IECache1(Services.Cache),
      Placement(MonitorPlacementServices{.Setting = Services.Process.Setting,
                                         .Window = Services.Window,
                                         .Desk = Services.Desk,
                                         .Covers = Services.Covers,
                                         .Closed = Closed}),
      Exit(InputFilterServices{.Setting = Services.Process.Setting,
                               .State = Services.State.Exit,
                               .Window = Services.Window,
                               .Desk = Services.Desk})
{
    IECache1.SetFilterOptions({TFilterOption::NORMAL_ENTRY, TFilterOption::STICKY_ENTRY, TFilterOption::COOKIE_ENTRY,
                               TFilterOption::URLHISTORY_ENTRY, TFilterOption::TRACK_OFFLINE_ENTRY,
                               TFilterOption::TRACK_ONLINE_ENTRY});
    IECache1.OnEntry = [this](TIECache& sender, bool& cancel) { IECache1Entry(sender, cancel); };
    PageTimer = Services.Timers.CreateTimer(PageTickMs, false, [this] { Timer1Timer(); });
    AllowanceTimer = Services.Timers.CreateTimer(AllowanceRefillMs, true, [this] { MouseTimerTimer(); });
}

TWebFullscreenForm::~TWebFullscreenForm() = default;

void TWebFullscreenForm::FormShow()
{
    const TSaverSetting& setting = Services.Process.Setting;
    // Inside another program's window that program decides when the saver
    // ends, and stops it with a signal.
    if (!IsHostedRun(Services.Process.Start))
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

    Services.State.Sequence.CurrentPage.clear();
    Services.State.Sequence.PageLoading = false;
    Services.State.Sequence.ShownTicks = -1;
    if (Services.Music)
        Services.Music->WebMusicStep();
    Services.Window.SetStatusLineVisible(setting.WebShowStatus);
    SetSaverRunning(false, !setting.ShowCursor);
    PageTimer->SetEnabled(true);
}

void TWebFullscreenForm::MonitorsChanged()
{
    Placement.MonitorsChanged();
}

bool TWebFullscreenForm::ApplicationEvents1Message(const InputEvent& event)
{
    return Exit.ApplicationEvents1Message(event);
}

void TWebFullscreenForm::MouseTimerTimer()
{
    Exit.MouseTimerTimer();
}

Browser* TWebFullscreenForm::CreateMainBrowser(Browser* existing)
{
    if (existing)
        return existing;
    Main = Services.Window.CreateMainBrowser(*this);
    // What failed, as it is on this system: the web engine did not start.
    if (!Main)
        Services.Window.ShowMessageBox("Creating the web browser failed: the WebKitGTK web engine could not be started.",
                                       "Error");
    return Main.get();
}

void TWebFullscreenForm::SetSaverRunning(bool ending, bool touchCursor)
{
    const bool running = !ending && Services.Process.Start.ParentWindowHandle == 0;
    Services.Desk.SetScreensaverRunning(running);
    if (touchCursor)
        Services.Desk.ShowCursor(!running);
}

void TWebFullscreenForm::IE1NewWindow2(Browser&, bool& cancel)
{
    if (Services.Process.Setting.WebStopPopup)
        cancel = true;
}

void TWebFullscreenForm::IE1ShowDialog(Browser&, ScriptDialog& dialog)
{
    dialog.Close();
}

void TWebFullscreenForm::IE1StatusTextChange(Browser&, const std::string& text)
{
    // A link may carry a user name and password: the line never shows them.
    const bool address = text.find("://") != std::string::npos;
    Services.Window.SetStatusText(" " + (address ? log::MaskAddress(text) : text));
}

ItemContext TWebFullscreenForm::Items() const
{
    const Folders& folders = Services.Process.Folder;
    return ItemContext{Services.Process.Start.PackageFound, folders.WorkFolder, folders.ExeFolder,
                       folders.InstallFolder, Services.Payload};
}

} // namespace websaver
