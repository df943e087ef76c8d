#include "platform/webkit/WebEngine.h"

#include "platform/webkit/UserStyleSheets.h"
#include "system/Log.h"
#include "system/UserFolders.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace websaver::platform {

namespace fs = std::filesystem;

namespace {

// Every load that would leave this machine is blocked; local files, inline
// data and blank pages are not. Content rules know no alternation, hence one
// exception per scheme. A saved page snapshot (MHTML) is the exception: the
// engine serves its pictures and styles from the snapshot's own parts, under
// their web addresses, and never fetches anything for it, so blocking would
// only keep out the parts it holds.
constexpr const char* OfflineRules = R"([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^file:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": ".*", "if-top-url": ["^file:.*[.]mht$"]}, "action": {"type": "ignore-previous-rules"}}
])";


// A page process that grows past this is told to release memory, and one
// that cannot get back under it is ended; the saver then goes on with the
// next page in a fresh process. Each check measures the whole process, which
// costs a page process that shows a still page more than anything else does,
// so checks come at the engine's own default interval.
constexpr const char* CookiesFile = "cookies.sqlite";

constexpr guint PageProcessMemoryLimitMb = 1024;
constexpr double PageProcessPollSeconds = 30;
// A page process showing an ordinary page holds about 150 MB.
constexpr long PageProcessesRecycleKb = 512 * 1024;

// Looking the compiled rules up in the store takes a few milliseconds on the
// engine's work queue, and compiling them when the store lacks them a few
// more; the control that needs them waits no longer than this.
constexpr gint64 FilterLookupLimitUs = 5 * G_USEC_PER_SEC;

// Compiled rules are kept under a name of their rules' own, so that a saver
// whose rules changed never takes another version's compile.
std::string OfflineFilterName()
{
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, OfflineRules, -1);
    std::string name = std::string("offline-") + std::string(digest, 16);
    g_free(digest);
    return name;
}

// Whichever comes last, the store's answer or the end of the wait for it,
// frees the lookup.
void FinishLookup(OfflineFilterLookup* lookup, WebKitUserContentFilter* filter)
{
    lookup->Filter = filter;
    lookup->Done = true;
    if (lookup->Abandoned) {
        if (lookup->Filter)
            webkit_user_content_filter_unref(lookup->Filter);
        delete lookup;
    }
}

void OnFilterCompiled(GObject* store, GAsyncResult* result, gpointer data)
{
    FinishLookup(static_cast<OfflineFilterLookup*>(data),
                 webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr));
}

// Kept from an earlier run, or compiled now and kept for the next.
void OnFilterLoaded(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* lookup = static_cast<OfflineFilterLookup*>(data);
    WebKitUserContentFilterStore* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    if (WebKitUserContentFilter* kept = webkit_user_content_filter_store_load_finish(store, result, nullptr)) {
        FinishLookup(lookup, kept);
        return;
    }
    if (lookup->Abandoned) {
        FinishLookup(lookup, nullptr);
        return;
    }
    GBytes* rules = g_bytes_new_static(OfflineRules, std::strlen(OfflineRules));
    webkit_user_content_filter_store_save(store, OfflineFilterName().c_str(), rules, nullptr, OnFilterCompiled,
                                          lookup);
    g_bytes_unref(rules);
}

gboolean OnFilterLookupLate(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// Null when the rules could be neither loaded nor compiled in time.
WebKitUserContentFilter* LoadOfflineFilter(const std::string& storeFolder)
{
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeFolder.c_str());
    auto* lookup = new OfflineFilterLookup;
    webkit_user_content_filter_store_load(store, OfflineFilterName().c_str(), nullptr, OnFilterLoaded, lookup);
    g_object_unref(store);

    bool late = false;
    const guint deadline = g_timeout_add(static_cast<guint>(FilterLookupLimitUs / 1000), OnFilterLookupLate, &late);
    while (!lookup->Done && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(deadline);
    if (!lookup->Done) {
        log::Warning("the offline filter was not ready within %lld ms; offline pages only refuse navigations",
                     static_cast<long long>(FilterLookupLimitUs / 1000));
        lookup->Abandoned = true;
        return nullptr;
    }
    WebKitUserContentFilter* filter = lookup->Filter;
    delete lookup;
    if (!filter)
        log::Warning("the offline filter could not be compiled; offline pages only refuse navigations");
    return filter;
}

bool RenderNodeAvailable()
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD") &&
            access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    return false;
}

// The sandbox mounts folders of its own inside the user's folders (the
// runtime folder, the engine's data and cache). A read-only folder that holds
// one of them would hide it, and the page process could not start. Such a
// folder is left out; pages from it still load, but its media do not play.
bool SafeToMountReadOnly(const std::string& folder, const WebEngineFolders& folders)
{
    std::error_code error;
    if (folder.empty() || !folder.ends_with('/') || !fs::is_directory(folder, error))
        return false;
    const std::string bases[] = {UserFolders::RuntimeDir(), UserFolders::CacheHome(), UserFolders::DataHome(),
                                 UserFolders::ConfigHome(), std::string(g_get_home_dir()) + "/", folders.Data,
                                 folders.Cache};
    for (const std::string& base : bases)
        if (!base.empty() && base.starts_with(folder))
            return false;
    return true;
}

// A screensaver never writes files into the user's download folder, whatever
// a page links to.
void RefuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    webkit_download_cancel(download);
}

} // namespace

WebEngine::WebEngine(const WebEngineFolders& folders)
    : FilterStore(folders.Cache + "content-filters"), HasRenderNode(RenderNodeAvailable())
{
    WebKitWebsiteDataManager* data =
        folders.SiteDataInMemory
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", folders.Data.c_str(), "base-cache-directory",
                                              folders.Cache.c_str(), nullptr);
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, PageProcessMemoryLimitMb);
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(memory, PageProcessPollSeconds);
    WebContext = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(data);
    // Cookies last across runs beside the rest of the site data, so that a
    // site the user signed in to stays signed in, as in a browser.
    if (!folders.SiteDataInMemory)
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(WebContext),
                                                     (folders.Data + CookiesFile).c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    // Pages come from anywhere; their processes run confined.
    webkit_web_context_set_sandbox_enabled(WebContext, TRUE);
    for (const std::string& folder : folders.Readable)
        if (SafeToMountReadOnly(folder, folders))
            webkit_web_context_add_path_to_sandbox(WebContext, folder.c_str(), TRUE);
    // What the saver does inside a page runs in its page process, by the
    // saver's extension there; the engine lets the sandbox read its folder.
    if (!folders.PageExtension.empty()) {
        std::error_code error;
        if (!fs::is_regular_file(folders.PageExtension + WEBSAVER_PAGE_EXTENSION_FILE, error))
            log::Warning("the page extension is missing from %s: pages are shown once painted for a snapshot, and "
                         "long pages do not scroll",
                         folders.PageExtension.c_str());
        webkit_web_context_set_web_extensions_directory(WebContext, folders.PageExtension.c_str());
    }
    // Pages follow one another and are never gone back to: no back-forward
    // cache, a modest memory cache, the disk cache kept.
    webkit_web_context_set_cache_model(WebContext, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    g_signal_connect(WebContext, "download-started", G_CALLBACK(RefuseDownload), nullptr);

    NoScrollBars = webkit_user_style_sheet_new(HideScrollBarsCss, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    FlatFrameBorders = webkit_user_style_sheet_new(FlatBordersCss, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    FitWidthSheet = webkit_user_style_sheet_new(FitWidthCss, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
}

WebKitUserContentFilter* WebEngine::OfflineFilter()
{
    if (!OfflineLookedUp) {
        OfflineLookedUp = true;
        Offline = LoadOfflineFilter(FilterStore);
    }
    return Offline;
}

bool WebEngine::PageProcessesOversized() const
{
    return PageProcesses.ResidentKb() > PageProcessesRecycleKb;
}

WebEngine::~WebEngine()
{
    webkit_user_style_sheet_unref(FitWidthSheet);
    webkit_user_style_sheet_unref(FlatFrameBorders);
    webkit_user_style_sheet_unref(NoScrollBars);
    if (Offline)
        webkit_user_content_filter_unref(Offline);
    g_object_unref(WebContext);
}

} // namespace websaver::platform
