/*
 * Checks how a listing walks the page cache: which entries pass the filter value and the search
 * pattern, how a handler stops it, which codes end it, and how index fields and times are
 * converted. The fixture writes an index and its page files into a fake folder, and the lister
 * reads them through a PageCache built on that folder. Hold has to run before the listing it
 * feeds, and Listed leaves its pattern and handler set on the shared lister. The time test changes
 * the TZ of the whole process and puts it back at its end.
 */
#include "web/IECache.h"
#include "web/OfflineFakes.h"
#include "web/PageCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace websaver;
using namespace websaver::test;
using O = TFilterOption;

namespace {

struct FilterCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of
    // letters, digits or underscores.
    const char* Name;
    TFilterOptions Options;
    uint32_t Value;
};

class FilterValueTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterValueTest, IsTheSumOfTheOptionFlags)
{
    // No page cache is needed, because the value comes from the options alone.
    TIECache cache(nullptr);
    cache.SetFilterOptions(GetParam().Options);
    EXPECT_EQ(cache.FilterValue(), GetParam().Value);
    EXPECT_EQ(cache.FilterOptions(), GetParam().Options);
}

// Each option appears alone once, so a wrong flag fails under its own name. The sets add up: 0x1 +
// 0x4 + 0x10 + 0x20 + 0x100000 + 0x200000 = 0x300035, and the stable, sparse and OCX flags (0x2,
// 0x10000, 0x20000) bring that to 0x330037.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterValueTest,
    testing::Values(FilterCase{"Empty", {}, 0}, FilterCase{"Normal", {O::NORMAL_ENTRY}, 0x1},
                    FilterCase{"Stable", {O::STABLE_ENTRY}, 0x2}, FilterCase{"Sticky", {O::STICKY_ENTRY}, 0x4},
                    FilterCase{"Cookie", {O::COOKIE_ENTRY}, 0x100000},
                    FilterCase{"UrlHistory", {O::URLHISTORY_ENTRY}, 0x200000},
                    FilterCase{"TrackOffline", {O::TRACK_OFFLINE_ENTRY}, 0x10},
                    FilterCase{"TrackOnline", {O::TRACK_ONLINE_ENTRY}, 0x20},
                    FilterCase{"Sparse", {O::SPARSE_ENTRY}, 0x10000}, FilterCase{"Ocx", {O::OCX_ENTRY}, 0x20000},
                    FilterCase{"TheWindowsSet",
                               {O::NORMAL_ENTRY, O::STICKY_ENTRY, O::COOKIE_ENTRY, O::URLHISTORY_ENTRY,
                                O::TRACK_OFFLINE_ENTRY, O::TRACK_ONLINE_ENTRY},
                               0x300035},
                    FilterCase{"All",
                               {O::NORMAL_ENTRY, O::STABLE_ENTRY, O::STICKY_ENTRY, O::COOKIE_ENTRY,
                                O::URLHISTORY_ENTRY, O::TRACK_OFFLINE_ENTRY, O::TRACK_ONLINE_ENTRY, O::SPARSE_ENTRY,
                                O::OCX_ENTRY},
                               0x330037}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.Name; });

// A new lister starts with the value of TheWindowsSet, which lacks the stable, sparse and OCX
// flags.
TEST(FilterValueTest, ANewCacheListsTheUsualKinds)
{
    EXPECT_EQ(TIECache(nullptr).FilterValue(), 0x300035u);
    EXPECT_EQ(TIECache(nullptr).SearchPattern, TSearchPattern::spAll);
}

// A cache folder holding the given source addresses, with their files.
class IECacheTest : public testing::Test {
protected:
    // Replaces the whole index with exactly these addresses in this order; page files of an
    // earlier call stay in the folder.
    void Hold(const std::vector<std::string>& urls, uint32_t entryType = NormalCacheEntry)
    {
        std::vector<PageCacheEntry> entries;
        for (const std::string& url : urls) {
            PageCacheEntry entry;
            entry.SourceUrlName = url;
            entry.FileName = SnapshotFileName(url);
            entry.EntryType = entryType;
            entry.HitRate = 3;
            // 4294967301 does not fit in 32 bits; cut to its low half it is 5, which the field
            // test expects.
            entry.Size = (uint64_t{1} << 32) + 5;
            entry.LastSync = 86400 * 365;
            // The length is given because a plain literal would end at the zero byte: 14
            // characters, the zero and "rest" make 19.
            entry.HeaderInfo = std::string("Status: 200 OK\0rest", 19);
            entry.FileExtension = "mht";
            entries.push_back(entry);
            Folder.Files[entry.FileName] = "mhtml";
        }
        Folder.Files["index"] = FormatPageCacheIndex(entries);
    }

    // Lists the cache; the handler cancels at the `cancelAt`th entry.
    std::vector<std::string> Listed(TSearchPattern pattern, int cancelAt = 0)
    {
        std::vector<std::string> urls;
        Lister.SearchPattern = pattern;
        Lister.OnEntry = [&](TIECache& sender, bool& cancel) {
            urls.push_back(sender.EntryInfo().SourceUrlName);
            // The address is stored before the cancel, so the entry cancelled at is still in the
            // result. The count is at least 1 here, so a `cancelAt` of 0 lists to the end.
            cancel = static_cast<int>(urls.size()) == cancelAt;
        };
        Lister.RetrieveEntries(0);
        return urls;
    }

    // The order matters: the cache is built on the folder and the lister on the cache, and they
    // are destroyed in reverse.
    FakeCacheFolder Folder;
    PageCache Cache{Folder};
    TIECache Lister{&Cache};
};

// Every listing starts at the first entry again, also after one that was cancelled.
TEST_F(IECacheTest, ListsEveryEntryUnlessTheHandlerCancels)
{
    Hold({"http://a/", "http://b/", "http://c/", "http://d/"});
    EXPECT_EQ(Listed(TSearchPattern::spAll), (std::vector<std::string>{"http://a/", "http://b/", "http://c/", "http://d/"}));
    EXPECT_EQ(Listed(TSearchPattern::spAll, 2), (std::vector<std::string>{"http://a/", "http://b/"}));
    EXPECT_EQ(Listed(TSearchPattern::spAll, 1), std::vector<std::string>{"http://a/"});
}

TEST_F(IECacheTest, FindFirstAndNextWalkTheEntriesThenSayNoMore)
{
    Hold({"http://a/", "http://b/"});
    EXPECT_EQ(Lister.FindNextEntry(), CacheErrorInvalidHandle);
    EXPECT_EQ(Lister.FindFirstEntry(0), 0u);
    EXPECT_EQ(Lister.EntryInfo().SourceUrlName, "http://a/");
    EXPECT_EQ(Lister.FindNextEntry(), 0u);
    EXPECT_EQ(Lister.EntryInfo().SourceUrlName, "http://b/");
    EXPECT_EQ(Lister.FindNextEntry(), CacheErrorNoMoreItems);
    // A group other than 0 matches nothing and ends like an exhausted listing, not with an error
    // of its own.
    EXPECT_EQ(Lister.FindFirstEntry(7), CacheErrorNoMoreItems) << "the page cache has no groups";
}

TEST_F(IECacheTest, EntryInfoCarriesTheIndexFields)
{
    Hold({"http://a/"});
    ASSERT_EQ(Lister.FindFirstEntry(0), 0u);
    const TEntryInfo& info = Lister.EntryInfo();
    EXPECT_EQ(info.LocalFileName, "/cache/" + SnapshotFileName("http://a/"));
    EXPECT_EQ(info.EntryType, NormalCacheEntry);
    EXPECT_EQ(info.HitRate, 3u);
    EXPECT_EQ(info.Size, 5u) << "the low 32 bits";
    // Compared through LocalDateTime, since the value depends on the time zone of the machine.
    EXPECT_EQ(info.LastSync, LocalDateTime(86400 * 365));
    EXPECT_EQ(info.LastModified, 0) << "unknown";
    EXPECT_EQ(info.HeaderInfo, "Status: 200 OK") << "up to the first zero byte";
    EXPECT_EQ(info.FileExtension, "mht");
}

// All three entries have the same entry type, so the beginning of the address alone decides which
// part they belong to.
TEST_F(IECacheTest, SearchPatternsPickTheirPartOfTheCache)
{
    Hold({"Cookie:user@a.com/", "Visited:user@http://b.com/", "http://c.com/"});
    EXPECT_EQ(Listed(TSearchPattern::spAll).size(), 3u);
    EXPECT_EQ(Listed(TSearchPattern::spCookies), std::vector<std::string>{"Cookie:user@a.com/"});
    EXPECT_EQ(Listed(TSearchPattern::spHistory), std::vector<std::string>{"Visited:user@http://b.com/"});
    EXPECT_EQ(Listed(TSearchPattern::spUrl), std::vector<std::string>{"http://c.com/"});
}

TEST_F(IECacheTest, TheFilterLeavesOutOtherKindsOfEntry)
{
    // 0x4 is the sticky flag: it is in the default filter value, but shares no bit with the 0x1 of
    // NORMAL_ENTRY.
    Hold({"http://a/"}, 0x4);
    EXPECT_EQ(Listed(TSearchPattern::spAll).size(), 1u);
    Lister.SetFilterOptions({O::NORMAL_ENTRY});
    EXPECT_TRUE(Listed(TSearchPattern::spAll).empty());
}

TEST_F(IECacheTest, WithoutAUsableCacheNothingIsListed)
{
    Hold({"http://a/"});
    Folder.Usable = false;
    EXPECT_FALSE(Lister.CheckLibrary());
    EXPECT_FALSE(Lister.LibraryFound());
    EXPECT_EQ(Lister.FindFirstEntry(0), CacheErrorFileNotFound);
    // An unusable cache is reported ahead of the missing listing, which would give
    // CacheErrorInvalidHandle.
    EXPECT_EQ(Lister.FindNextEntry(), CacheErrorFileNotFound);
    EXPECT_TRUE(Listed(TSearchPattern::spAll).empty());

    // The page cache decides once per run whether its folder can be used.
    Folder.Usable = true;
    EXPECT_FALSE(Lister.CheckLibrary());
    EXPECT_FALSE(TIECache(nullptr).CheckLibrary());
}

// Sets the time zone the C library works in; null for the system's own.
void UseTimeZone(const char* zone)
{
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
#else
    if (zone)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
#endif
    // Makes the C library read TZ again; not every conversion function does so by itself.
    tzset();
}

// 1 January 1970 is day 25569, so 86400 seconds give 25570 and six hours more add 0.25. EST5 lies
// five hours behind UTC and takes 5/24 off.
TEST(LocalDateTimeTest, CountsDaysSinceTheEndOf1899InLocalTime)
{
    const char* zone = std::getenv("TZ");
    // Copied before TZ changes, because the pointer from getenv may not survive that. Afterwards
    // only its being null counts, which tells an unset TZ from an empty one.
    const std::string saved = zone ? zone : "";
    UseTimeZone("UTC0");
    EXPECT_EQ(LocalDateTime(86400), 25570.0);
    EXPECT_DOUBLE_EQ(LocalDateTime(86400 + 6 * 3600), 25570.25);
    UseTimeZone("EST5");
    EXPECT_DOUBLE_EQ(LocalDateTime(86400 + 6 * 3600), 25570.25 - 5.0 / 24);
    EXPECT_EQ(LocalDateTime(0), 0) << "unknown";
    UseTimeZone(zone ? saved.c_str() : nullptr);
}

} // namespace
