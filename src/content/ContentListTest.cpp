/*
 * Checks how the keys of an ini section become play lists, using settings text parsed in memory
 * and a FakePayload that records what it is asked to unpack. The early tests call LoadContentList,
 * DrawInRandomOrder and ShuffleList directly. The later ones run ReadSettings first and then
 * LoadContentLists, because the play orders in the setting decide which lists are shuffled.
 * Shuffles seeded from the clock have no fixed result, so those tests check that the order changed
 * and that the entries are still the same.
 */
#include "content/ContentList.h"

#include "content/FakePayload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace websaver;
using websaver::test::FakePayload;

namespace {

TEST(ContentListTest, KeepsEntriesThatAreOnInFileOrderAsStored)
{
    // An empty value counts as on, since 0 is what switches an entry off. The lower-case
    // "(resource) " is no kind prefix, because prefixes match by exact case, so that entry is
    // listed like a plain name.
    const IniFile file = IniFile::Parse("[Web]\r\nfirst.htm=1\r\noff.htm=0\r\nempty.htm=\r\n"
                                        "http://x/?a**1=yes\r\n(resource) lower.js=1\r\n");
    // The old entry must be gone after loading, which shows that the list is replaced and not
    // appended to.
    ContentList list{"stale"};
    LoadContentList(file, "Web", list, ListContext{});
    EXPECT_EQ(list, (ContentList{"first.htm", "empty.htm", "http://x/?a**1", "(resource) lower.js"}));

    // The text has no Music section, so the four entries of the previous load must give way to an
    // empty list.
    LoadContentList(file, "Music", list, ListContext{});
    EXPECT_TRUE(list.empty());
}

TEST(ContentListTest, ResourceEntriesAreExtractedNotListed)
{
    const IniFile file = IniFile::Parse("[Web]\nindex.htm=1\n(Resource) style**1.css=1\n(External) C:\\lib\\app.js=1\n"
                                        "(Resource) off.css=0\n(Resource) ../../escape.js=1\n");
    // No Items are set, so each extraction reports failure and writes nothing under /work/; the
    // request is recorded all the same.
    FakePayload payload;
    ContentList list;
    LoadContentList(file, "Web", list, ListContext{true, "/work/", &payload});
    EXPECT_EQ(list, ContentList{"index.htm"});
    // The payload is asked by the stored name, stars and folders included, while the target is the
    // bare file name with "=" restored: "../../escape.js" goes to "/work/escape.js". The entry set
    // to 0 causes no request.
    EXPECT_EQ(payload.Requests, (std::vector<FakePayload::Request>{
                                    {"style**1.css", "/work/style=1.css", ""},
                                    {"C:\\lib\\app.js", "/work/app.js", ""},
                                    {"../../escape.js", "/work/escape.js", ""}}));

    // A payload is supplied here too, so it is PackageFound alone that keeps the resources from
    // being requested.
    FakePayload unpackaged;
    LoadContentList(file, "Web", list, ListContext{false, "/work/", &unpackaged});
    EXPECT_EQ(list, ContentList{"index.htm"});
    EXPECT_TRUE(unpackaged.Requests.empty());
}

TEST(ContentListTest, DrawInRandomOrderFollowsTheGenerator)
{
    RandomGenerator random;
    // The fixed seed makes the order repeatable, which ShuffleList would undo by seeding from the
    // clock. Counted among the entries still left in their original order, the expected picks are
    // index 1 of 5, 1 of 4, 0 of 3, 1 of 2 and 0 of 1.
    random.Seed(12345);
    ContentList list{"a", "b", "c", "d", "e"};
    DrawInRandomOrder(list, random);
    // Computed independently: each step draws an index below the number left.
    EXPECT_EQ(list, (ContentList{"b", "c", "a", "e", "d"}));
}

TEST(ContentListTest, ShuffleIsAPermutation)
{
    RandomGenerator random;
    ContentList list;
    // With 50 distinct names the chance of a shuffle returning the original order is 1 in 50
    // factorial, so the inequality check does not fail by luck in practice.
    for (int i = 0; i < 50; ++i)
        list.push_back("p" + std::to_string(i));
    ContentList shuffled = list;
    ShuffleList(shuffled, random);
    EXPECT_NE(shuffled, list) << "50 entries left in file order";
    std::sort(shuffled.begin(), shuffled.end());
    ContentList sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shuffled, sorted);

    ContentList empty;
    ShuffleList(empty, random);
    EXPECT_TRUE(empty.empty());
}

TEST(ContentListTest, OnlyIntelligentRandomListsAreShuffledAndMusicNever)
{
    std::string text = "[Set]\nWebSequence=2\nFlashSequence=1\n";
    for (const char* section : {"Web", "Music", "Flash", "Pictures"}) {
        text += std::string("[") + section + "]\n";
        for (int i = 0; i < 30; ++i)
            text += "item" + std::to_string(i) + "=1\n";
    }
    const IniFile file = IniFile::Parse(text);
    TSaverSetting setting;
    ReadSettings(file, "/i/", setting);
    // Set after ReadSettings, which would otherwise decide the value, so that Pictures has a play
    // order that is not shuffled.
    setting.ImageSequence = 0;
    RandomGenerator random;
    LoadContentLists(file, setting, random, ListContext{});

    ContentList inOrder;
    for (int i = 0; i < 30; ++i)
        inOrder.push_back("item" + std::to_string(i));
    EXPECT_NE(setting.Web, inOrder);
    EXPECT_TRUE(std::is_permutation(setting.Web.begin(), setting.Web.end(), inOrder.begin()));
    EXPECT_EQ(setting.Music, inOrder);
    EXPECT_EQ(setting.Flash, inOrder);
    EXPECT_EQ(setting.Pictures, inOrder);
    EXPECT_TRUE(setting.Video.empty());
}

TEST(ContentListTest, OtherMonitorsListsAreLoadedOnlyWithPagesOnEveryMonitor)
{
    // Web.3 has no page switched on, Web.4 holds just a resource, and Web.17 lies past
    // LastMonitorWithOwnPages. The lower-case "web.16" must still be found, so section names match
    // regardless of case.
    const IniFile file = IniFile::Parse("[Set]\nWebSequence=2\n[Web]\nmain.htm=1\n[Web.2]\ntwo.htm=1\n"
                                        "[Web.3]\noff.htm=0\n[web.16]\nlast.htm=1\n[Web.17]\nbeyond.htm=1\n"
                                        "[Web.4]\n(Resource) style.css=1\n");
    TSaverSetting setting;
    ReadSettings(file, "/i/", setting);
    RandomGenerator random;
    FakePayload payload;
    const ListContext context{true, "/work/", &payload};
    LoadContentLists(file, setting, random, context);
    EXPECT_TRUE(setting.MonitorWeb.empty());
    EXPECT_TRUE(payload.Requests.empty()) << "a resource of another monitor was unpacked";

    setting.WebMonitorPages = true;
    // Monitor 9 has no section in the file, so this entry must vanish when the map is rebuilt.
    setting.MonitorWeb[9] = {"stale.htm"};
    LoadContentLists(file, setting, random, context);
    // A section with no page switched on, or only resources, counts as none.
    EXPECT_EQ(setting.MonitorWeb, (std::map<int, ContentList>{{2, {"two.htm"}}, {16, {"last.htm"}}}));
    // The first load made no request, so this one comes from the second. Web.4 yields no list, yet
    // its resource is still unpacked.
    EXPECT_EQ(payload.Requests, (std::vector<FakePayload::Request>{{"style.css", "/work/style.css", ""}}));
}

TEST(ContentListTest, OtherMonitorsListsAreShuffledWithTheWebList)
{
    std::string text = "[Set]\nWebSequence=2\nWebMonitorPages=1\n[Web.2]\n";
    ContentList inOrder;
    for (int i = 0; i < 30; ++i) {
        inOrder.push_back("item" + std::to_string(i));
        text += inOrder.back() + "=1\n";
    }
    const IniFile file = IniFile::Parse(text);
    TSaverSetting setting;
    ReadSettings(file, "/i/", setting);
    RandomGenerator random;
    LoadContentLists(file, setting, random, ListContext{});
    // The at call throws if monitor 2 got no list, which fails the test instead of quietly adding
    // an empty one.
    const ContentList& shuffled = setting.MonitorWeb.at(2);
    EXPECT_NE(shuffled, inOrder);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), inOrder.begin()));
}

} // namespace
