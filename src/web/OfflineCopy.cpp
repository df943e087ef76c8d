// The offline copy: the second browser control in front of the main one,
// showing a stand-in for a page that cannot be shown live.

#include "web/PageAddress.h"
#include "web/WebFullscreenForm.h"

namespace websaver {

void TWebFullscreenForm::StartProbe(const std::string&)
{
    // No reachability request is made yet, so no page ever counts as
    // unreachable: every page is opened live.
    Services.State.ProbeState = 0;
}

void TWebFullscreenForm::ShowOfflineCopy()
{
    WebState& state = Services.State;
    Services.Window.SetOfflinePanelVisible(true);
    if (state.OfflineCopyEngaged)
        return;
    state.OfflineCopyEngaged = true;

    Browser& cache = Services.Window.CacheIE();
    ApplyBrowserOptions(cache);
    BrowserOptions options = cache.Options();
    options.Download.insert(DownloadOption::WorkOffline);
    options.Download.insert(DownloadOption::ForceOfflineMode);
    cache.SetOptions(options);

    // There is no page cache to look the page up in, so the placeholder page
    // of the package stands in for every page, or a blank page without one.
    std::string& placeholder = Services.Process.Setting.OfflinePage;
    if (placeholder.empty())
        placeholder = "blackpage.html";
    cache.Navigate(ResolveItem(placeholder, Items()) ? placeholder : "about:blank");
    if (Main)
        Main->Navigate("about:blank");
}

void TWebFullscreenForm::HideOfflineCopy()
{
    Services.Window.SetOfflinePanelVisible(false);
}

void TWebFullscreenForm::OfflineCopyCheck()
{
    const WebState& state = Services.State;
    if (Services.Process.Setting.WebOffline || !Main)
        return;
    if (Main->LocationURL() == state.CurrentPage && (state.ProbeStatus < 400 || state.ProbeState == 0))
        HideOfflineCopy();
}

} // namespace websaver
