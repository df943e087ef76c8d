/*
 * Carries the saver's settings over to a browser control. The control's present options are
 * copied, changed and handed back in a single SetOptions call, so an option that is not named here
 * keeps its value.
 */
#include "web/WebBrowserOptions.h"

namespace websaver {

namespace {

// Erasing matters as much as inserting: the set comes from the browser and may already hold the
// option from an earlier call.
void SetOption(BrowserOptions& options, DownloadOption option, bool on)
{
    if (on)
        options.Download.insert(option);
    else
        options.Download.erase(option);
}

void SetOption(BrowserOptions& options, UiOption option, bool on)
{
    if (on)
        options.Ui.insert(option);
    else
        options.Ui.erase(option);
}

} // namespace

void ApplyBrowserOptions(Browser& browser, const TSaverSetting& s)
{
    BrowserOptions options = browser.Options();
    SetOption(options, DownloadOption::DonloadInSilentMode, true);
    SetOption(options, DownloadOption::DownloadImages, s.WebImage);
    SetOption(options, DownloadOption::DownloadBGSounds, s.WebSound);
    SetOption(options, DownloadOption::DownloadVideos, s.WebVideo);
    // These options forbid while the settings allow, hence the negation: with WebScript true, both
    // script options are taken out of the set.
    SetOption(options, DownloadOption::DontExecuteScripts, !s.WebScript);
    SetOption(options, DownloadOption::DontExecuteJava, !s.WebScript);
    SetOption(options, DownloadOption::DontExecuteActiveX, !s.WebActiveX);
    SetOption(options, DownloadOption::DontDownloadActiveX, !s.WebActiveX);
    SetOption(options, DownloadOption::ForceOfflineMode, s.WebOffline);
    SetOption(options, DownloadOption::WorkOffline, s.WebOffline);
    options.Offline = s.WebOffline;
    SetOption(options, UiOption::DontUseScrollBars, s.WebHideScrollBar);
    SetOption(options, UiOption::DontUse3DBorders, s.WebFlatBorder);
    // A width that is not a width fits nothing.
    options.DesignWidth = s.WebDesignWidth > 0 ? s.WebDesignWidth : 0;
    browser.SetOptions(options);
}

} // namespace websaver
