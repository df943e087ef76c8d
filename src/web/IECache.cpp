/*
 * Lists the entries of a PageCache one at a time, in the manner of a find-first, find-next search.
 * RetrieveEntries runs the whole search and calls OnEntry for each hit; a caller can also step
 * through it with FindFirstEntry and then FindNextEntry. Both end in FindFrom, which skips entries
 * that fail the type filter or the address pattern and copies the hit into Entry, with its times
 * turned into local day numbers. Each hit overwrites Entry, so it must be used before the next
 * step.
 */
#include "web/IECache.h"

#include "web/PageCache.h"

#include <ctime>

namespace websaver {

namespace {

// Days from 1 January 1970 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // January and February count as the end of the year before, which puts a leap day last in its
    // year.
    year -= month <= 2;
    // Division rounds towards zero, so 399 is taken off a negative year to land in the right
    // 400-year block.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // March is month 0 and February month 11. For 1 January 1970 the month is 10, giving (1530 +
    // 2) / 5 = 306 days since 1 March 1969.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool MatchesPattern(const std::string& sourceUrl, TSearchPattern pattern)
{
    const bool cookie = sourceUrl.starts_with("Cookie:");
    const bool history = sourceUrl.starts_with("Visited:");
    switch (pattern) {
    case TSearchPattern::spAll:
        return true;
    case TSearchPattern::spCookies:
        return cookie;
    case TSearchPattern::spHistory:
        return history;
    case TSearchPattern::spUrl:
        return !cookie && !history;
    }
    return false;
}

} // namespace

uint32_t FilterFlag(TFilterOption option)
{
    switch (option) {
    case TFilterOption::NORMAL_ENTRY:
        return 0x1;
    case TFilterOption::STABLE_ENTRY:
        return 0x2;
    case TFilterOption::STICKY_ENTRY:
        return 0x4;
    case TFilterOption::COOKIE_ENTRY:
        return 0x100000;
    case TFilterOption::URLHISTORY_ENTRY:
        return 0x200000;
    case TFilterOption::TRACK_OFFLINE_ENTRY:
        return 0x10;
    case TFilterOption::TRACK_ONLINE_ENTRY:
        return 0x20;
    case TFilterOption::SPARSE_ENTRY:
        return 0x10000;
    case TFilterOption::OCX_ENTRY:
        return 0x20000;
    }
    return 0;
}

double LocalDateTime(int64_t unixSeconds)
{
    // localtime_r, not std::localtime: glibc reads the zone file again at
    // every std::localtime, and a listing converts four times per entry.
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm converted{};
    // Zero stands for a time that is not set and stays 0 instead of becoming a date in 1970.
    const std::tm* local = unixSeconds == 0 ? nullptr : localtime_r(&time, &converted);
    if (!local)
        return 0;
    constexpr int64_t DaysFrom1899To1970 = 25569;
    const int64_t days = DaysFromCivil(int64_t{local->tm_year} + 1900, static_cast<unsigned>(local->tm_mon + 1),
                                       static_cast<unsigned>(local->tm_mday)) +
                         DaysFrom1899To1970;
    const int seconds = (local->tm_hour * 60 + local->tm_min) * 60 + local->tm_sec;
    // The whole part is the day and the fraction the time: noon on 2 January 1970, local time,
    // gives 25570.5.
    return static_cast<double>(days) + seconds / 86400.0;
}

TIECache::TIECache(PageCache* cache) : Cache(cache)
{
    SetFilterOptions({TFilterOption::NORMAL_ENTRY, TFilterOption::STICKY_ENTRY, TFilterOption::COOKIE_ENTRY,
                      TFilterOption::URLHISTORY_ENTRY, TFilterOption::TRACK_OFFLINE_ENTRY,
                      TFilterOption::TRACK_ONLINE_ENTRY});
}

void TIECache::SetFilterOptions(const TFilterOptions& options)
{
    Options = options;
    // The flags are separate bits, so adding them equals combining them as long as no option comes
    // twice. The constructor's six options give 0x300035.
    Filter = 0;
    for (const TFilterOption option : options)
        Filter += FilterFlag(option);
}

bool TIECache::CheckLibrary()
{
    // Only a success is remembered; after a failure the cache is asked again at the next call.
    if (!LibraryChecked)
        LibraryChecked = Cache && Cache->Usable();
    return LibraryChecked;
}

void TIECache::RetrieveEntries(int64_t groupId)
{
    if (!CheckLibrary())
        return;
    // Cleared first, so that a cancelled listing does not cut the next one short.
    Cancel = false;
    uint32_t result = FindFirstEntry(groupId);
    if (result == 0 && OnEntry)
        OnEntry(*this, Cancel);
    while (result == 0 && !Cancel) {
        result = FindNextEntry();
        if (result == 0 && OnEntry)
            OnEntry(*this, Cancel);
    }
    FindClose();
}

uint32_t TIECache::FindFirstEntry(int64_t groupId)
{
    if (!CheckLibrary())
        return CacheErrorFileNotFound;
    // If nothing is found the handle stays empty, and FindNextEntry then reports an invalid
    // handle.
    SearchHandle.reset();
    Group = groupId;
    return FindFrom(0);
}

uint32_t TIECache::FindNextEntry()
{
    if (!CheckLibrary())
        return CacheErrorFileNotFound;
    if (!SearchHandle)
        return CacheErrorInvalidHandle;
    return FindFrom(*SearchHandle + 1);
}

uint32_t TIECache::FindFrom(size_t position)
{
    // The page cache keeps no groups: a group other than 0 is empty.
    const std::vector<PageCacheEntry>& entries = Cache->Entries();
    for (; Group == 0 && position < entries.size(); ++position) {
        const PageCacheEntry& found = entries[position];
        // One shared bit is enough to pass the filter, but the pattern must match as well.
        if ((found.EntryType & Filter) == 0 || !MatchesPattern(found.SourceUrlName, SearchPattern))
            continue;
        // The handle is the position of this hit, from which FindNextEntry goes on at the next
        // one.
        SearchHandle = position;
        Entry = TEntryInfo{.SourceUrlName = found.SourceUrlName,
                           .LocalFileName = Cache->PathOf(found),
                           .EntryType = found.EntryType,
                           .UseCount = found.UseCount,
                           .HitRate = found.HitRate,
                           .Size = static_cast<uint32_t>(found.Size),
                           .LastModified = LocalDateTime(found.LastModified),
                           .ExpireTime = LocalDateTime(found.ExpireTime),
                           .LastAccess = LocalDateTime(found.LastAccess),
                           .LastSync = LocalDateTime(found.LastSync),
                           .HeaderInfo = found.HeaderInfo.substr(0, found.HeaderInfo.find('\0')),
                           .FileExtension = found.FileExtension,
                           .ExemptDelta = found.ExemptDelta};
        return 0;
    }
    return CacheErrorNoMoreItems;
}

} // namespace websaver
