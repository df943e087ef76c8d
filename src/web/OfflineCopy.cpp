// The reachability probe and the offline copy: before a web page is opened
// its server is asked, and a page that cannot be shown live is shown from the
// page cache on the second browser control, in front of the main one.

#include "platform/Log.h"
#include "web/PageAddress.h"
#include "web/PageCache.h"
#include "web/WebBrowserOptions.h"
#include "web/WebFullscreenForm.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

namespace websaver {

namespace {

constexpr const char* ProbeUserAgent = "Mozilla/3.0 (compatible)";
constexpr const char* ProbeAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// A server that takes the connection and never answers must not hold the
// sequence: the probe gets as long as the page may take to load, within
// sensible limits.
std::chrono::milliseconds ProbeTimeout(int32_t webMaxInterval)
{
    return std::chrono::seconds(std::clamp(webMaxInterval, 5, 60));
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void TWebFullscreenForm::StartProbe(const std::string& address)
{
    // A probe's nested wait would let the closing window's events run again.
    if (Closed)
        return;
    WebState& state = Services.State;
    const TSaverSetting& setting = Services.Process.Setting;
    if (setting.WebOffline || !IsWebAddress(address) || !Services.Probe) {
        state.Offline.ProbeState = 0;
        return;
    }
    try {
        Services.Probe->Abort();
        state.Offline.ProbeState = 1;
        state.Offline.ProbeStatus = 0;
        ProbeWaiting = true;
        Services.Probe->Head(ProbeRequest{address, ProbeUserAgent, ProbeAccept, ProbeTimeout(setting.WebMaxInterval)},
                             *this);
        ProbeWaiting = false;
    } catch (const std::exception& error) {
        ProbeWaiting = false;
        // The probe then counts as whatever state it reached.
        log::Warning("probing %s failed: %s", log::MaskAddress(address).c_str(), error.what());
    }
}

void TWebFullscreenForm::HttpCli1RequestHeaderEnd(int32_t statusCode)
{
    Services.State.Offline.ProbeStatus = statusCode;
    EvaluateProbe();
}

void TWebFullscreenForm::HttpCli1RequestDone(bool failed)
{
    if (failed)
        Services.State.Offline.ProbeStatus = 404;
    EvaluateProbe();
}

void TWebFullscreenForm::EvaluateProbe()
{
    WebState& state = Services.State;
    state.Offline.ProbeState = 2;
    // A probe aborted because the saver closes changes nothing on screen.
    if (Closed)
        return;
    // 403 counts as reachable: the server is there, the page may still show.
    if (state.Offline.ProbeStatus < 400 || state.Offline.ProbeStatus == 403)
        HideOfflineCopy();
    else
        ShowOfflineCopy();
}

void TWebFullscreenForm::ShowOfflineCopy()
{
    WebState& state = Services.State;
    Services.Window.SetOfflinePanelVisible(true);
    if (state.Offline.OfflineCopyEngaged)
        return;
    state.Offline.OfflineCopyEngaged = true;

    Browser& cache = Services.Window.CacheIE();
    ApplyBrowserOptions(cache, Services.Process.Setting);
    BrowserOptions options = cache.Options();
    options.Download.insert(DownloadOption::WorkOffline);
    options.Download.insert(DownloadOption::ForceOfflineMode);
    cache.SetOptions(options);

    const std::string found = FindInCache(NormalizeUrl(state.Sequence.CurrentPage));
    const std::string snapshot = found.empty() ? std::string() : Services.Cache->OpenSnapshot(found);
    if (!snapshot.empty()) {
        log::Debug("showing the cached copy of %s", log::MaskAddress(state.Sequence.CurrentPage).c_str());
        cache.Navigate(snapshot);
    } else {
        std::string& placeholder = Services.Process.Setting.OfflinePage;
        if (placeholder.empty())
            placeholder = "blackpage.html";
        const bool placeholderFound = ResolveItem(placeholder, Items());
        log::Debug("%s is not cached; showing %s", log::MaskAddress(state.Sequence.CurrentPage).c_str(),
                   placeholderFound ? "the placeholder page" : "a blank page");
        cache.Navigate(placeholderFound ? placeholder : "about:blank");
    }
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
    if (Main->LocationURL() == state.Sequence.CurrentPage && (state.Offline.ProbeStatus < 400 || state.Offline.ProbeState == 0))
        HideOfflineCopy();
}

std::string TWebFullscreenForm::FindInCache(const std::string& address)
{
    std::vector<std::string>& urls = Services.State.Offline.CachedUrls;
    urls.clear();
    IECache1.SearchPattern = TSearchPattern::spUrl;
    IECache1.RetrieveEntries(0);
    const auto found =
        std::find_if(urls.begin(), urls.end(), [&](const std::string& url) { return EqualsIgnoringCase(url, address); });
    return found == urls.end() ? std::string() : *found;
}

void TWebFullscreenForm::IECache1Entry(TIECache& sender, bool&)
{
    Services.State.Offline.CachedUrls.push_back(sender.EntryInfo().SourceUrlName);
}

void TWebFullscreenForm::KeepPageSnapshot(Browser& sender)
{
    // Only a page that the main control shows live, after its server
    // answered the probe, is what the page looks like online.
    const WebState& state = Services.State;
    if (&sender != Main.get() || !Services.Cache || Closed || Services.Process.Setting.WebOffline ||
        state.Offline.ProbeState != 2 || state.Offline.ProbeStatus >= 400)
        return;
    Services.Cache->KeepSnapshot(sender, NormalizeUrl(state.Sequence.CurrentPage));
}

} // namespace websaver
