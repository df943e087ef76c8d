#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace websaver {

// Entry types of the page cache, with the values browser caches give them.
constexpr uint32_t NormalCacheEntry = 0x1;

// One page of the page cache as its index keeps it. Times are seconds since
// 1970 (UTC); 0 when not known.
struct PageCacheEntry {
    std::string SourceUrlName; // the page's address as NormalizeUrl gives it
    std::string FileName;      // the snapshot, a bare name in the cache folder
    uint32_t EntryType = NormalCacheEntry;
    uint32_t UseCount = 0;     // holders of the entry now; nothing holds one
    uint32_t HitRate = 0;      // times the snapshot was shown
    uint64_t Size = 0;         // bytes of the snapshot file
    int64_t LastModified = 0;  // as the server said, else when it was saved
    int64_t ExpireTime = 0;    // as the server said
    int64_t LastAccess = 0;    // last saved or shown
    int64_t LastSync = 0;      // last saved
    std::string HeaderInfo;    // the page's status line and content headers
    std::string FileExtension;
    uint32_t ExemptDelta = 0;
    bool operator==(const PageCacheEntry&) const = default;
};

// The name a page's snapshot is saved under: a hash of its address, so that
// an address never becomes a path.
std::string SnapshotFileName(const std::string& sourceUrl);

// The index file's text.
std::string FormatPageCacheIndex(const std::vector<PageCacheEntry>& entries);
// The entries of an index file's text; nullopt when the text is damaged in
// any way (the cache then starts empty rather than trust any of it).
std::optional<std::vector<PageCacheEntry>> ParsePageCacheIndex(const std::string& text);

} // namespace websaver
