#include "web/OfflineFakes.h"
#include "web/PageCache.h"

#include <gtest/gtest.h>

using namespace websaver;
using namespace websaver::test;

namespace {

PageCacheEntry Entry(const std::string& url, int64_t lastAccess = 100, uint64_t size = 10)
{
    PageCacheEntry entry;
    entry.SourceUrlName = url;
    entry.FileName = SnapshotFileName(url);
    entry.Size = size;
    entry.LastAccess = lastAccess;
    entry.LastSync = lastAccess;
    entry.FileExtension = "mht";
    return entry;
}

TEST(PageCacheIndexTest, EveryFieldSurvivesAWriteAndARead)
{
    PageCacheEntry entry = Entry("http://a.com/?q=%41\tb", 7, 123456789012);
    entry.EntryType = 0x21;
    entry.UseCount = 1;
    entry.HitRate = 9;
    entry.LastModified = -5;
    entry.ExpireTime = 1700000000;
    entry.HeaderInfo = "Status: 200 OK\r\nContent-Type: text/html\r\n";
    entry.ExemptDelta = 4;
    const std::vector<PageCacheEntry> entries{entry, Entry("http://b.com/")};
    EXPECT_EQ(ParsePageCacheIndex(FormatPageCacheIndex(entries)), entries);
    EXPECT_EQ(ParsePageCacheIndex(FormatPageCacheIndex({})), std::vector<PageCacheEntry>{});
}

TEST(PageCacheIndexTest, SnapshotNamesAreStableHashesOfTheWholeAddress)
{
    EXPECT_EQ(SnapshotFileName("http://a.com/"), SnapshotFileName("http://a.com/"));
    EXPECT_NE(SnapshotFileName("http://a.com/"), SnapshotFileName("http://A.com/"));
    EXPECT_EQ(SnapshotFileName("../../etc/passwd").size(), 20u);
    EXPECT_TRUE(SnapshotFileName("x").ends_with(".mht"));
}

struct DamageCase {
    const char* Name;
    std::string Text;
};

class DamagedIndexTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedIndexTest, IsNotTrustedAtAll)
{
    EXPECT_EQ(ParsePageCacheIndex(GetParam().Text), std::nullopt);
}

const std::string Good = FormatPageCacheIndex({Entry("http://a.com/")});
const std::string GoodLine = Good.substr(Good.find('\n') + 1);

std::string WithField(size_t index, const std::string& value)
{
    std::string line = GoodLine;
    size_t start = 0;
    for (size_t i = 0; i < index; ++i)
        start = line.find('\t', start) + 1;
    const size_t end = line.find_first_of("\t\n", start);
    return Good.substr(0, Good.find('\n') + 1) + line.replace(start, end - start, value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedIndexTest,
    testing::Values(DamageCase{"Empty", ""}, DamageCase{"OtherHeader", "websaver page cache index 2\n" + GoodLine},
                    DamageCase{"CutOffLastLine", Good.substr(0, Good.size() - 3)},
                    DamageCase{"ExtraField", WithField(12, "0\textra")},
                    DamageCase{"MissingField", Good.substr(0, Good.rfind('\t')) + "\n"},
                    DamageCase{"NotANumber", WithField(5, "1x")},
                    DamageCase{"NegativeSize", WithField(5, "-1")}, DamageCase{"BadEscape", WithField(0, "a%zz")},
                    DamageCase{"FileOutsideTheFolder", WithField(1, "..%2F..%2Fx.mht")},
                    DamageCase{"FileNameNotOurs", WithField(1, "notes.txt")},
                    DamageCase{"EmptyAddress", WithField(0, "")}, DamageCase{"SameAddressTwice", Good + GoodLine},
                    DamageCase{"BinaryNoise", std::string("\0\xff\x01garbage", 10)}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.Name; });

class PageCacheTest : public testing::Test {
protected:
    PageCache& Make(uint64_t maxBytes = PageCache::DefaultMaxBytes)
    {
        Cache = std::make_unique<PageCache>(Folder, maxBytes, [this] { return Now; });
        return *Cache;
    }
    // Loads `url` in the browser and finishes its snapshot at once.
    void Save(const std::string& url, uint64_t size = 1000)
    {
        Cache->KeepSnapshot(Browser, url);
        FinishSnapshots(Browser, Folder, size);
    }
    std::vector<std::string> Urls()
    {
        std::vector<std::string> urls;
        for (const PageCacheEntry& entry : Cache->Entries())
            urls.push_back(entry.SourceUrlName);
        return urls;
    }
    std::vector<PageCacheEntry> OnDisk() { return ParsePageCacheIndex(Folder.Files.at("index")).value(); }

    CallLog Log;
    FakeCacheFolder Folder;
    FakeBrowser Browser{"main", Log};
    int64_t Now = 1000;
    std::unique_ptr<PageCache> Cache;
};

TEST_F(PageCacheTest, ASavedPageIsIndexedWithWhatItsServerSaid)
{
    Browser.Answer = DocumentResponse{200, "Status: 200 OK\r\n", 500, 9000};
    Make();
    Save("http://a.com/", 4321);
    const PageCacheEntry& entry = Cache->Entries().at(0);
    EXPECT_EQ(entry.SourceUrlName, "http://a.com/");
    EXPECT_EQ(Cache->PathOf(entry), "/cache/" + SnapshotFileName("http://a.com/"));
    EXPECT_EQ(entry.EntryType, NormalCacheEntry);
    EXPECT_EQ(entry.Size, 4321u);
    EXPECT_EQ(entry.LastModified, 500);
    EXPECT_EQ(entry.ExpireTime, 9000);
    EXPECT_EQ(entry.LastSync, 1000);
    EXPECT_EQ(entry.LastAccess, 1000);
    EXPECT_EQ(entry.HeaderInfo, "Status: 200 OK\r\n");
    EXPECT_EQ(entry.FileExtension, "mht");
    EXPECT_EQ(OnDisk(), Cache->Entries());

    // A server that gives no date: the page is as new as its snapshot.
    Browser.Answer = DocumentResponse{200, "", 0, 0};
    Save("http://b.com/");
    EXPECT_EQ(Cache->Entries().at(1).LastModified, 1000);
}

TEST_F(PageCacheTest, ASnapshotIsRefreshedOnlyOnceItIsTenMinutesOld)
{
    Make();
    Save("http://a.com/");
    Now += PageCache::RefreshAfterSeconds - 1;
    Cache->KeepSnapshot(Browser, "http://a.com/");
    EXPECT_TRUE(Browser.Snapshots.empty());
    Now += 1;
    Save("http://a.com/", 77);
    EXPECT_EQ(Cache->Entries().at(0).Size, 77u);
    EXPECT_EQ(Cache->Entries().size(), 1u);
    // A clock set back does not freeze the snapshot until it catches up.
    Now -= 3600;
    Save("http://a.com/", 78);
    EXPECT_EQ(Cache->Entries().at(0).Size, 78u);
}

TEST_F(PageCacheTest, OnlySuccessfulPagesWithoutPasswordsAreKept)
{
    Make();
    for (int32_t status : {0, 199, 301, 403, 404, 500}) {
        Browser.Answer.Status = status;
        Cache->KeepSnapshot(Browser, "http://a.com/");
    }
    Browser.Answer.Status = 200;
    Cache->KeepSnapshot(Browser, "http://user:secret@a.com/");
    Cache->KeepSnapshot(Browser, "");
    EXPECT_TRUE(Browser.Snapshots.empty());
    EXPECT_FALSE(Folder.Files.contains("index"));
}

TEST_F(PageCacheTest, OneSnapshotAtATimePerPage)
{
    Make();
    Cache->KeepSnapshot(Browser, "http://a.com/");
    Cache->KeepSnapshot(Browser, "http://a.com/");
    EXPECT_EQ(Browser.Snapshots.size(), 1u);
}

TEST_F(PageCacheTest, AFailedSnapshotLeavesNoFileAndKeepsAnOlderOne)
{
    Make();
    Cache->KeepSnapshot(Browser, "http://new.com/");
    Folder.Files[SnapshotFileName("http://new.com/")] = "half";
    Browser.Snapshots.at(0).second(std::nullopt);
    EXPECT_TRUE(Cache->Entries().empty());
    EXPECT_FALSE(Folder.Files.contains(SnapshotFileName("http://new.com/")));

    Save("http://old.com/", 50);
    Now += PageCache::RefreshAfterSeconds;
    Cache->KeepSnapshot(Browser, "http://old.com/");
    Browser.Snapshots.at(0).second(std::nullopt);
    EXPECT_EQ(Cache->Entries().at(0).Size, 50u);
    EXPECT_TRUE(Folder.Files.contains(SnapshotFileName("http://old.com/")));
}

TEST_F(PageCacheTest, TheLeastRecentlyUsedPagesMakeRoomOverTheBound)
{
    Make(2500);
    Save("http://a.com/");
    Now += 10;
    Save("http://b.com/");
    Now += 10;
    // Shown from the cache, a.com is now used later than b.com.
    EXPECT_EQ(Cache->OpenSnapshot("http://a.com/"), "/cache/" + SnapshotFileName("http://a.com/"));
    Now += 10;
    Save("http://c.com/");
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://a.com/", "http://c.com/"}));
    EXPECT_FALSE(Folder.Files.contains(SnapshotFileName("http://b.com/")));
    EXPECT_EQ(OnDisk(), Cache->Entries());

    // A page bigger than the whole bound is not kept either.
    Now += 10;
    Save("http://huge.com/", 3000);
    EXPECT_EQ(Urls(), std::vector<std::string>{});
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"index"});
}

TEST_F(PageCacheTest, OpeningASnapshotCountsAHitOnlyForTheExactAddress)
{
    Make();
    Save("http://a.com/");
    Now = 5000;
    EXPECT_EQ(Cache->OpenSnapshot("http://A.com/"), "");
    EXPECT_NE(Cache->OpenSnapshot("http://a.com/"), "");
    EXPECT_EQ(OnDisk().at(0).HitRate, 1u);
    EXPECT_EQ(OnDisk().at(0).LastAccess, 5000);
}

TEST_F(PageCacheTest, ADamagedIndexStartsAnEmptyCacheAndItsFilesGo)
{
    Folder.Files["index"] = "websaver page cache index 1\nnot an entry\n";
    Folder.Files[SnapshotFileName("http://a.com/")] = "mhtml";
    Make();
    EXPECT_TRUE(Cache->Usable());
    EXPECT_TRUE(Cache->Entries().empty());
    EXPECT_EQ(Folder.Files, (std::map<std::string, std::string>{{"index", FormatPageCacheIndex({})}}));
}

TEST_F(PageCacheTest, EntriesWithoutTheirFileAndFilesWithoutAnEntryAreDropped)
{
    Folder.Files["index"] = FormatPageCacheIndex({Entry("http://kept.com/"), Entry("http://gone.com/")});
    Folder.Files[SnapshotFileName("http://kept.com/")] = "mhtml";
    Folder.Files[SnapshotFileName("http://kept.com/") + ".part"] = "half";
    Folder.Files["stray.mht"] = "";
    Make();
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://kept.com/"});
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{SnapshotFileName("http://kept.com/"), "index"}));
    EXPECT_EQ(OnDisk(), Cache->Entries());
}

TEST_F(PageCacheTest, AnIntactIndexIsReadWithoutBeingWritten)
{
    Folder.Files["index"] = FormatPageCacheIndex({Entry("http://a.com/")});
    Folder.Files[SnapshotFileName("http://a.com/")] = "mhtml";
    Make();
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://a.com/"});
    EXPECT_EQ(Folder.Writes, 0);
}

TEST_F(PageCacheTest, APreloadedIndexIsTheOneLookupsSee)
{
    Folder.Files["index"] = FormatPageCacheIndex({Entry("http://a.com/"), Entry("http://gone.com/")});
    Folder.Files[SnapshotFileName("http://a.com/")] = "mhtml";
    Make().Preload();
    Cache->Preload();
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://a.com/"});
    EXPECT_EQ(OnDisk(), Cache->Entries());

    // A folder that could not be used at the preload is not asked again.
    Folder.Usable = false;
    Make().Preload();
    EXPECT_FALSE(Cache->Usable());
    Folder.Usable = true;
    EXPECT_FALSE(Cache->Usable());
}

TEST_F(PageCacheTest, AnUnusableFolderHoldsNothingAndIsAskedOncePerRun)
{
    Folder.Usable = false;
    Make();
    EXPECT_FALSE(Cache->Usable());
    Cache->KeepSnapshot(Browser, "http://a.com/");
    EXPECT_TRUE(Browser.Snapshots.empty());
    EXPECT_EQ(Cache->OpenSnapshot("http://a.com/"), "");
    Cache->Entries();
    EXPECT_EQ(Folder.Prepares, 1);
    Folder.Usable = true;
    EXPECT_FALSE(Cache->Usable());
}

} // namespace
