#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace websaver {

class PageCache;

// Kinds of cache entry, in declaration order; each adds its flag to the
// filter value.
enum class TFilterOption {
    NORMAL_ENTRY,
    STABLE_ENTRY,
    STICKY_ENTRY,
    COOKIE_ENTRY,
    URLHISTORY_ENTRY,
    TRACK_OFFLINE_ENTRY,
    TRACK_ONLINE_ENTRY,
    SPARSE_ENTRY,
    OCX_ENTRY,
};
using TFilterOptions = std::set<TFilterOption>;

// The entry-type flag of one filter option.
uint32_t FilterFlag(TFilterOption option);

// Which part of the cache a listing covers: everything, cookies, the
// history, or the addresses of pages.
enum class TSearchPattern { spAll, spCookies, spHistory, spUrl };

// One cache entry as a listing reports it. Date-times are local time, in
// days since 30 December 1899; 0 when not known.
struct TEntryInfo {
    std::string SourceUrlName;
    std::string LocalFileName;
    uint32_t EntryType = 0;
    uint32_t UseCount = 0;
    uint32_t HitRate = 0;
    uint32_t Size = 0; // the low 32 bits
    double LastModified = 0;
    double ExpireTime = 0;
    double LastAccess = 0;
    double LastSync = 0;
    std::string HeaderInfo;
    std::string FileExtension;
    uint32_t ExemptDelta = 0;
};

// Seconds since 1970 (UTC) as a local date-time; 0 for 0 and for a time the
// calendar cannot hold.
double LocalDateTime(int64_t unixSeconds);

// What FindFirstEntry and FindNextEntry return besides 0 (found).
constexpr uint32_t CacheErrorFileNotFound = 2; // the cache cannot be used
constexpr uint32_t CacheErrorInvalidHandle = 6; // no listing in progress
constexpr uint32_t CacheErrorNoMoreItems = 259;

// Lists the entries of the page cache one after the other, raising OnEntry
// for each; the handler reads EntryInfo and may cancel the rest.
class TIECache {
public:
    using TOnEntryEvent = std::function<void(TIECache& sender, bool& cancel)>;
    // Declared for handlers that expect it; the page cache has no groups,
    // so nothing raises it.
    using TOnGroupEvent = std::function<void(TIECache& sender, int64_t groupId, bool& cancel)>;

    // `cache` may be null: then there is no cache to list.
    explicit TIECache(PageCache* cache);

    const TFilterOptions& FilterOptions() const { return Options; }
    // Also sets the filter value: the sum of the options' flags.
    void SetFilterOptions(const TFilterOptions& options);
    uint32_t FilterValue() const { return Filter; }
    TSearchPattern SearchPattern = TSearchPattern::spAll;
    bool LibraryFound() { return CheckLibrary(); }
    TOnEntryEvent OnEntry;
    TOnGroupEvent OnGroup;
    const TEntryInfo& EntryInfo() const { return Entry; }

    // True when the page cache can be used; once true, always true.
    bool CheckLibrary();
    // Lists the entries of a group (0: all) until the end or a cancel.
    void RetrieveEntries(int64_t groupId);
    // 0 with EntryInfo filled, CacheErrorNoMoreItems at the end, or
    // CacheErrorFileNotFound when the cache cannot be used.
    uint32_t FindFirstEntry(int64_t groupId);
    uint32_t FindNextEntry();

private:
    uint32_t FindFrom(size_t position);
    void FindClose() { SearchHandle.reset(); }

    PageCache* Cache;
    bool LibraryChecked = false;
    TFilterOptions Options;
    uint32_t Filter = 0;
    TEntryInfo Entry;
    int64_t Group = 0;
    // The position of the entry found last in the listing in progress.
    std::optional<size_t> SearchHandle;
    bool Cancel = false;
};

} // namespace websaver
