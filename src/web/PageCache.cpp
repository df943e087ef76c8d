#include "web/PageCache.h"

#include "system/Log.h"
#include "web/PageAddress.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>
#include <unordered_set>

namespace websaver {

namespace {

constexpr const char* IndexName = "index";
constexpr const char* SnapshotExtension = "mht";

void WriteIndex(CacheFolder& folder, const std::vector<PageCacheEntry>& index)
{
    if (!folder.Write(IndexName, FormatPageCacheIndex(index)))
        log::Warning("the page cache index could not be written");
}

// The pages held in `folder`, with the index and the files made to agree;
// nullopt when the folder cannot be used.
std::optional<std::vector<PageCacheEntry>> OpenCache(CacheFolder& folder)
{
    if (!folder.Prepare())
        return std::nullopt;
    const std::vector<std::string> names = folder.Names();
    const bool indexExists = std::find(names.begin(), names.end(), IndexName) != names.end();
    const std::optional<std::string> text = indexExists ? folder.Read(IndexName) : std::nullopt;
    std::optional<std::vector<PageCacheEntry>> read = ParsePageCacheIndex(text.value_or(""));
    if (indexExists && !read)
        log::Warning("the page cache index is damaged; the cache starts empty");
    std::vector<PageCacheEntry> index = read ? std::move(*read) : std::vector<PageCacheEntry>{};

    // A snapshot whose file is gone is no longer in the cache; a file that
    // no entry names (left by a crash while it was written, or by a damaged
    // index) is deleted, so that the size bound covers everything there.
    const std::unordered_set<std::string_view> present(names.begin(), names.end());
    const size_t listed = index.size();
    std::erase_if(index, [&](const PageCacheEntry& entry) { return !present.contains(entry.FileName); });
    std::unordered_set<std::string_view> named;
    for (const PageCacheEntry& entry : index)
        named.insert(entry.FileName);
    for (const std::string& name : names)
        if (name != IndexName && !named.contains(name))
            folder.Remove(name);
    if (index.size() != listed || (indexExists && !read))
        WriteIndex(folder, index);
    return index;
}

} // namespace

PageCache::PageCache(CacheFolder& folder, uint64_t maxBytes, Clock now)
    : Folder(folder), MaxBytes(maxBytes), Now(std::move(now))
{
}

int64_t PageCache::SystemClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void PageCache::Preload()
{
    if (!FolderUsable && !FolderRefused && !Opening.valid())
        Opening = std::async(std::launch::async, OpenCache, std::ref(Folder));
}

bool PageCache::Usable()
{
    if (FolderUsable || FolderRefused)
        return FolderUsable;
    std::optional<std::vector<PageCacheEntry>> opened = Opening.valid() ? Opening.get() : OpenCache(Folder);
    if (opened) {
        FolderUsable = true;
        Index = std::move(*opened);
    } else {
        // What made the folder unusable (a link, another owner, open modes)
        // is the user's to fix: asking again at every page would only repeat
        // the warning, so the run goes on without the cache.
        FolderRefused = true;
    }
    return FolderUsable;
}

const std::vector<PageCacheEntry>& PageCache::Entries()
{
    Usable();
    return Index;
}

std::string PageCache::PathOf(const PageCacheEntry& entry) const
{
    return Folder.PathOf(entry.FileName);
}

PageCacheEntry* PageCache::Find(const std::string& sourceUrl)
{
    const auto found = std::find_if(Index.begin(), Index.end(),
                                    [&](const PageCacheEntry& entry) { return entry.SourceUrlName == sourceUrl; });
    return found == Index.end() ? nullptr : &*found;
}

void PageCache::KeepSnapshot(Browser& browser, const std::string& sourceUrl)
{
    if (sourceUrl.empty() || HasCredentials(sourceUrl) || !Usable())
        return;
    const DocumentResponse response = browser.Response();
    if (response.Status < 200 || response.Status > 299)
        return;
    const PageCacheEntry* existing = Find(sourceUrl);
    const int64_t age = existing ? Now() - existing->LastSync : 0;
    if (existing && age >= 0 && age < RefreshAfterSeconds)
        return;
    const std::string fileName = SnapshotFileName(sourceUrl);
    // Two addresses with one hash: the page saved first keeps the file.
    const bool takenByAnother = std::any_of(Index.begin(), Index.end(), [&](const PageCacheEntry& entry) {
        return entry.FileName == fileName && entry.SourceUrlName != sourceUrl;
    });
    if (takenByAnother || !Saving.insert(fileName).second)
        return;
    browser.SaveSnapshot(Folder.PathOf(fileName), [this, sourceUrl, fileName, response](std::optional<uint64_t> size) {
        SnapshotSaved(sourceUrl, fileName, response, size);
    });
}

void PageCache::SnapshotSaved(const std::string& sourceUrl, const std::string& fileName,
                              const DocumentResponse& response, std::optional<uint64_t> size)
{
    Saving.erase(fileName);
    PageCacheEntry* entry = Find(sourceUrl);
    if (!size) {
        // A snapshot that was being replaced keeps its old file; a new one
        // leaves nothing behind.
        if (!entry)
            Folder.Remove(fileName);
        log::Debug("no snapshot of %s was saved", log::MaskAddress(sourceUrl).c_str());
        return;
    }
    if (!entry) {
        entry = &Index.emplace_back();
        entry->SourceUrlName = sourceUrl;
        entry->FileName = fileName;
    }
    const int64_t now = Now();
    entry->Size = *size;
    entry->LastModified = response.LastModified != 0 ? response.LastModified : now;
    entry->ExpireTime = response.Expires;
    entry->LastAccess = now;
    entry->LastSync = now;
    entry->HeaderInfo = response.HeaderInfo;
    entry->FileExtension = SnapshotExtension;
    EvictOldest();
    WriteIndex();
}

void PageCache::EvictOldest()
{
    uint64_t total = 0;
    for (const PageCacheEntry& entry : Index)
        total += entry.Size;
    while (total > MaxBytes && !Index.empty()) {
        const auto oldest = std::min_element(Index.begin(), Index.end(), [](const auto& a, const auto& b) {
            return a.LastAccess < b.LastAccess;
        });
        total -= oldest->Size;
        Folder.Remove(oldest->FileName);
        Index.erase(oldest);
    }
}

std::string PageCache::OpenSnapshot(const std::string& sourceUrl)
{
    PageCacheEntry* entry = Usable() ? Find(sourceUrl) : nullptr;
    if (!entry)
        return {};
    ++entry->HitRate;
    entry->LastAccess = Now();
    const std::string path = Folder.PathOf(entry->FileName);
    WriteIndex();
    return path;
}

void PageCache::WriteIndex()
{
    websaver::WriteIndex(Folder, Index);
}

} // namespace websaver
