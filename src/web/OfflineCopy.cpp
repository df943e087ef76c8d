#include "web/OfflineCopy.h"

#include "system/Log.h"
#include "web/PageAddress.h"
#include "web/PageCache.h"
#include "web/WebBrowserOptions.h"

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

OfflineCopy::OfflineCopy(OfflineCopyServices services) : Services(std::move(services)), IECache1(Services.Cache)
{
    IECache1.SetFilterOptions({TFilterOption::NORMAL_ENTRY, TFilterOption::STICKY_ENTRY, TFilterOption::COOKIE_ENTRY,
                               TFilterOption::URLHISTORY_ENTRY, TFilterOption::TRACK_OFFLINE_ENTRY,
                               TFilterOption::TRACK_ONLINE_ENTRY});
    IECache1.OnEntry = [this](TIECache& sender, bool& cancel) { IECache1Entry(sender, cancel); };
}

void OfflineCopy::StartProbe(const std::string& address)
{
    // A probe's nested wait would let the closing window's events run again.
    if (Services.Closed)
        return;
    OfflineCopyState& state = Services.State;
    const TSaverSetting& setting = Services.Setting;
    if (setting.WebOffline || !IsWebAddress(address) || !Services.Probe) {
        state.ProbeState = 0;
        return;
    }
    try {
        Services.Probe->Abort();
        state.ProbeState = 1;
        state.ProbeStatus = 0;
        Waiting = true;
        Services.Probe->Head(ProbeRequest{address, ProbeUserAgent, ProbeAccept, ProbeTimeout(setting.WebMaxInterval)},
                             Services.ProbeEvents);
        Waiting = false;
    } catch (const std::exception& error) {
        Waiting = false;
        // The probe then counts as whatever state it reached.
        log::Warning("probing %s failed: %s", log::MaskAddress(address).c_str(), error.what());
    }
}

void OfflineCopy::HttpCli1RequestHeaderEnd(int32_t statusCode)
{
    Services.State.ProbeStatus = statusCode;
    EvaluateProbe();
}

void OfflineCopy::HttpCli1RequestDone(bool failed)
{
    if (failed)
        Services.State.ProbeStatus = 404;
    EvaluateProbe();
}

void OfflineCopy::EvaluateProbe()
{
    OfflineCopyState& state = Services.State;
    state.ProbeState = 2;
    // A probe aborted because the saver closes changes nothing on screen.
    if (Services.Closed)
        return;
    // 403 counts as reachable: the server is there, the page may still show.
    if (state.ProbeStatus < 400 || state.ProbeStatus == 403)
        HideOfflineCopy();
    else
        ShowOfflineCopy();
}

void OfflineCopy::ShowOfflineCopy()
{
    OfflineCopyState& state = Services.State;
    Services.Window.SetOfflinePanelVisible(true);
    if (state.OfflineCopyEngaged)
        return;
    state.OfflineCopyEngaged = true;

    Browser& cache = Services.Window.CacheIE();
    ApplyBrowserOptions(cache, Services.Setting);
    BrowserOptions options = cache.Options();
    options.Download.insert(DownloadOption::WorkOffline);
    options.Download.insert(DownloadOption::ForceOfflineMode);
    cache.SetOptions(options);

    const std::string found = FindInCache(NormalizeUrl(Services.Sequence.CurrentPage));
    const std::string snapshot = found.empty() ? std::string() : Services.Cache->OpenSnapshot(found);
    if (!snapshot.empty()) {
        log::Debug("showing the cached copy of %s", log::MaskAddress(Services.Sequence.CurrentPage).c_str());
        cache.Navigate(snapshot);
    } else {
        std::string& placeholder = Services.OfflinePage;
        if (placeholder.empty())
            placeholder = "blackpage.html";
        const bool placeholderFound = ResolveItem(placeholder, Services.Items());
        log::Debug("%s is not cached; showing %s", log::MaskAddress(Services.Sequence.CurrentPage).c_str(),
                   placeholderFound ? "the placeholder page" : "a blank page");
        cache.Navigate(placeholderFound ? placeholder : "about:blank");
    }
    if (Services.Main)
        Services.Main->Navigate("about:blank");
}

void OfflineCopy::HideOfflineCopy()
{
    Services.Window.SetOfflinePanelVisible(false);
}

void OfflineCopy::OfflineCopyCheck()
{
    const OfflineCopyState& state = Services.State;
    if (Services.Setting.WebOffline || !Services.Main)
        return;
    if (Services.Main->LocationURL() == Services.Sequence.CurrentPage && (state.ProbeStatus < 400 || state.ProbeState == 0))
        HideOfflineCopy();
}

std::string OfflineCopy::FindInCache(const std::string& address)
{
    std::vector<std::string>& urls = Services.State.CachedUrls;
    urls.clear();
    IECache1.SearchPattern = TSearchPattern::spUrl;
    IECache1.RetrieveEntries(0);
    const auto found =
        std::find_if(urls.begin(), urls.end(), [&](const std::string& url) { return EqualsIgnoringCase(url, address); });
    return found == urls.end() ? std::string() : *found;
}

void OfflineCopy::IECache1Entry(TIECache& sender, bool&)
{
    Services.State.CachedUrls.push_back(sender.EntryInfo().SourceUrlName);
}

void OfflineCopy::KeepPageSnapshot(Browser& sender)
{
    // Only a page that the main control shows live, after its server
    // answered the probe, is what the page looks like online.
    const OfflineCopyState& state = Services.State;
    if (&sender != Services.Main.get() || !Services.Cache || Services.Closed || Services.Setting.WebOffline ||
        state.ProbeState != 2 || state.ProbeStatus >= 400)
        return;
    Services.Cache->KeepSnapshot(sender, NormalizeUrl(Services.Sequence.CurrentPage));
}

void OfflineCopy::ReleaseForNewPage()
{
    Services.State.OfflineCopyEngaged = false;
}

} // namespace websaver
