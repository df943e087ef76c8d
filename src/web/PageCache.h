#pragma once

#include "system/Browser.h"
#include "system/CacheFolder.h"
#include "web/PageCacheIndex.h"

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace websaver {

// The saver's own cache of the web pages it has shown: an MHTML snapshot of
// each page as it last loaded online, and an index of them, in a folder of
// the user's. The offline copy shows a snapshot when the page's site cannot
// be reached.
class PageCache {
public:
    static constexpr uint64_t DefaultMaxBytes = uint64_t{256} << 20;
    // A rotating saver loads the same pages again and again; a snapshot
    // younger than this is good enough and is not taken again.
    static constexpr int64_t RefreshAfterSeconds = 10 * 60;
    // The time now, in seconds since 1970.
    using Clock = std::function<int64_t()>;

    explicit PageCache(CacheFolder& folder, uint64_t maxBytes = DefaultMaxBytes, Clock now = SystemClock);

    // Reads the index on a thread of its own, so that the first lookup,
    // which the page sequence waits for, finds it read. Nothing else may
    // touch the cache folder meanwhile; every other call waits for it.
    void Preload();
    // Whether the cache folder can be used, asked once per run: once it can,
    // it stays so (the index is read then, unless a preload has read it);
    // once it cannot, the run goes without the cache.
    bool Usable();
    // The pages held, in the order they were first saved; none when the
    // folder cannot be used.
    const std::vector<PageCacheEntry>& Entries();
    std::string PathOf(const PageCacheEntry& entry) const;

    // Keeps a snapshot of the page that `browser` shows, known as
    // `sourceUrl`, unless its last one is recent. Pages that did not load
    // with a success status are never kept, nor are pages whose address
    // holds a password. The oldest pages make room for it.
    void KeepSnapshot(Browser& browser, const std::string& sourceUrl);
    // The snapshot file of the page listed as exactly `sourceUrl`, counted
    // as shown; empty when there is none.
    std::string OpenSnapshot(const std::string& sourceUrl);

    static int64_t SystemClock();

private:
    void SnapshotSaved(const std::string& sourceUrl, const std::string& fileName, const DocumentResponse& response,
                       std::optional<uint64_t> size);
    void EvictOldest();
    void WriteIndex();
    PageCacheEntry* Find(const std::string& sourceUrl);

    CacheFolder& Folder;
    uint64_t MaxBytes;
    Clock Now;
    bool FolderUsable = false;
    bool FolderRefused = false;
    std::future<std::optional<std::vector<PageCacheEntry>>> Opening;
    std::vector<PageCacheEntry> Index;
    std::set<std::string> Saving; // snapshot files being written now
};

} // namespace websaver
