#include "web/OfflineFakes.h"
#include "web/PageCache.h"
#include "web/WebFormFixture.h"

#include "TempFolder.h"

using namespace websaver;
using namespace websaver::test;

namespace {

// A web window with a probe and a page cache on fakes, and a placeholder
// page in its sample folder.
class OfflineCopyTest : public WebFormFixture {
protected:
    OfflineCopyTest()
    {
        Exe.Write("sample/blackpage.html", "<body bgcolor=black>");
        Process.Folder.ExeFolder = Exe.Path();
        Process.Folder.InstallFolder = Exe.Path() + "none/";
        Probe = &Server;
        Cache = &Pages;
    }

    void Complete(Browser& browser) { Form->IE1DocumentComplete(browser); }
    // Opens the next page and lets it finish loading in the main control.
    void NextPageLoaded()
    {
        TicksUntilNextNavigation();
        Complete(*Window.Main);
    }
    std::string Placeholder() const { return Exe.Path() + "sample/blackpage.html"; }
    std::string SnapshotOf(const std::string& url) const { return "/cache/" + SnapshotFileName(url); }

    TempFolder Exe;
    FakeHttpProbe Server{Log};
    FakeCacheFolder Folder;
    int64_t Now = 1000;
    PageCache Pages{Folder, PageCache::DefaultMaxBytes, [this] { return Now; }};
};

struct ProbeCase {
    const char* Name;
    std::optional<int32_t> Answer; // nullopt: no answer
    int32_t ProbeStatus;
    bool OfflineCopy;
};

class ProbeOutcomeTest : public OfflineCopyTest, public testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeOutcomeTest, DecidesBetweenTheLivePageAndTheOfflineCopy)
{
    const ProbeCase& c = GetParam();
    Server.Answer = c.Answer;
    Shown();
    PageTimer().Fire();
    EXPECT_EQ(State.Offline.ProbeState, 2);
    EXPECT_EQ(State.Offline.ProbeStatus, c.ProbeStatus);
    EXPECT_EQ(Window.OfflinePanelVisible, c.OfflineCopy);
    // The live page is opened behind the offline copy all the same.
    const std::vector<std::string> mainOpened =
        c.OfflineCopy ? std::vector<std::string>{"about:blank", "http://one/"} : std::vector<std::string>{"http://one/"};
    EXPECT_EQ(Window.Main->Navigations, mainOpened);
    const std::vector<std::string> cacheOpened =
        c.OfflineCopy ? std::vector<std::string>{Placeholder()} : std::vector<std::string>{};
    EXPECT_EQ(Window.Cache.Navigations, cacheOpened);
    // A status of 400 or more, 403 included, makes the page count as loaded
    // at the next tick, whether or not it has finished.
    PageTimer().Fire();
    EXPECT_EQ(State.Sequence.PageLoading, c.ProbeStatus < 400);
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeOutcomeTest,
                         testing::Values(ProbeCase{"Ok", 200, 200, false},
                                         ProbeCase{"Redirect", 301, 301, false},
                                         ProbeCase{"Below400", 399, 399, false},
                                         ProbeCase{"ForbiddenCountsAsReachable", 403, 403, false},
                                         ProbeCase{"BadRequest", 400, 400, true},
                                         ProbeCase{"NotFound", 404, 404, true},
                                         ProbeCase{"ServerError", 500, 500, true},
                                         ProbeCase{"NoAnswerCountsAs404", std::nullopt, 404, true}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.Name; });

struct TimeoutCase {
    const char* Name;
    int32_t WebMaxInterval;
    int Seconds;
};

class ProbeRequestTest : public OfflineCopyTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(ProbeRequestTest, AsksForThePageWithTheFixedHeadersWithinABound)
{
    Process.Setting.WebMaxInterval = GetParam().WebMaxInterval;
    Shown();
    Server.WhileWaiting = [this] {
        EXPECT_FALSE(PageTimer().Enabled()) << "no tick while the probe waits";
        EXPECT_EQ(State.Offline.ProbeState, 1);
        EXPECT_EQ(State.Offline.ProbeStatus, 0);
        EXPECT_TRUE(Window.Main->Navigations.empty()) << "the page waits for its probe";
    };
    PageTimer().Fire();
    ASSERT_EQ(Server.Requests.size(), 1u);
    const ProbeRequest& request = Server.Requests[0];
    EXPECT_EQ(request.Url, "http://one/");
    EXPECT_EQ(request.UserAgent, "Mozilla/3.0 (compatible)");
    EXPECT_EQ(request.Accept, "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(request.Timeout, std::chrono::seconds(GetParam().Seconds));
    EXPECT_TRUE(PageTimer().Enabled());
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeRequestTest,
                         testing::Values(TimeoutCase{"PageLoadLimit", 20, 20}, TimeoutCase{"AtLeastFiveSeconds", 0, 5},
                                         TimeoutCase{"NegativeLimit", -3, 5},
                                         TimeoutCase{"AtMostAMinute", 100000, 60}),
                         [](const testing::TestParamInfo<TimeoutCase>& info) { return info.param.Name; });

TEST_F(OfflineCopyTest, OnlyWebAddressesAreProbedAndNothingWhenOffline)
{
    Exe.Write("sample/local.htm", "<p>");
    Process.Setting.Web = {"local.htm", "about:blank", "file:///x.htm", "(URL) www.example.com", "https://secure/"};
    Shown();
    for (int page = 0; page < 5; ++page) {
        State.Offline.ProbeState = 9;
        NextPageLoaded();
        EXPECT_EQ(State.Offline.ProbeState, page < 3 ? 0 : 2) << State.Sequence.CurrentPage;
    }
    EXPECT_EQ(Server.Requests.size(), 2u);

    Process.Setting.WebOffline = true;
    for (int page = 0; page < 5; ++page)
        NextPageLoaded();
    EXPECT_EQ(Server.Requests.size(), 2u);
    EXPECT_EQ(State.Offline.ProbeState, 0);
}

TEST_F(OfflineCopyTest, ThePageAfterAFailedProbeStartsWithTheOfflineCopyInFront)
{
    Process.Setting.Web = {"http://down/", "http://up/", "http://forbidden/"};
    Shown();
    Server.Answer = 500;
    NextPageLoaded();
    EXPECT_TRUE(Window.OfflinePanelVisible);

    for (int32_t answer : {200, 403}) {
        bool inFrontDuringProbe = false;
        Server.Answer = answer;
        Server.WhileWaiting = [&] { inFrontDuringProbe = Window.OfflinePanelVisible; };
        State.Offline.ProbeStatus = 500;
        NextPageLoaded();
        EXPECT_TRUE(inFrontDuringProbe) << answer;
        EXPECT_FALSE(Window.OfflinePanelVisible) << answer;
    }
}

TEST_F(OfflineCopyTest, ALocalPageAfterAFailedProbeKeepsTheCopyUnlessItsAddressMatches)
{
    Process.Setting.Web = {"http://down/", "/pages/local.htm"};
    Shown();
    Server.Answer = 500;
    NextPageLoaded();
    TicksUntilNextNavigation();
    EXPECT_TRUE(Window.OfflinePanelVisible);
    // The engine reports a local page as a file:// address.
    Window.Main->Location = "file:///pages/local.htm";
    Complete(*Window.Main);
    EXPECT_TRUE(Window.OfflinePanelVisible);
    Window.Main->Location = "/pages/local.htm";
    Complete(*Window.Main);
    EXPECT_FALSE(Window.OfflinePanelVisible);
}

struct CopyCase {
    const char* Name;
    const char* Listed;   // a page held by the cache, or "" for none
    bool PlaceholderThere;
    const char* Shows;    // "snapshot", "placeholder" or "about:blank"
};

class OfflineCopySourceTest : public OfflineCopyTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(OfflineCopySourceTest, ShowsTheSnapshotElseThePlaceholderElseABlankPage)
{
    const CopyCase& c = GetParam();
    Process.Setting.Web = {"(URL) www.Example.com"};
    if (*c.Listed) {
        PageCacheEntry entry;
        entry.SourceUrlName = c.Listed;
        entry.FileName = SnapshotFileName(c.Listed);
        Folder.Files["index"] = FormatPageCacheIndex({entry});
        Folder.Files[entry.FileName] = "mhtml";
    }
    if (!c.PlaceholderThere)
        Process.Folder.ExeFolder = "/nonexistent/";
    Server.Answer = 404;
    Shown();
    PageTimer().Fire();
    const std::string shows = c.Shows;
    const std::string expected =
        shows == "snapshot" ? SnapshotOf(c.Listed) : shows == "placeholder" ? Placeholder() : "about:blank";
    EXPECT_EQ(Window.Cache.Navigations, std::vector<std::string>{expected});
    EXPECT_EQ(State.Offline.CachedUrls, *c.Listed ? std::vector<std::string>{c.Listed} : std::vector<std::string>{});
    EXPECT_TRUE(Window.Cache.Current.Download.contains(DownloadOption::WorkOffline));
    EXPECT_TRUE(Window.Cache.Current.Download.contains(DownloadOption::ForceOfflineMode));
    if (shows == "snapshot") {
        EXPECT_EQ(Pages.Entries().at(0).HitRate, 1u);
    }

    // The copy is set up once per page, however often it is brought up.
    Form->Offline().ShowOfflineCopy();
    EXPECT_EQ(Window.Cache.Navigations.size(), 1u);
    // The placeholder is resolved in place, found or not, when it is used.
    const std::string placeholder = shows == "snapshot"  ? ""
                                    : c.PlaceholderThere ? Placeholder()
                                                         : "/nonexistent/sample/blackpage.html";
    EXPECT_EQ(Process.Setting.OfflinePage, placeholder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OfflineCopySourceTest,
    testing::Values(CopyCase{"CachedUnderTheNormalizedAddress", "http://www.Example.com/", true, "snapshot"},
                    CopyCase{"CachedInOtherLetterCase", "HTTP://WWW.EXAMPLE.COM/", true, "snapshot"},
                    CopyCase{"CachedWithoutPlaceholder", "http://www.example.com/", false, "snapshot"},
                    CopyCase{"OtherPageCached", "http://www.example.com/other", true, "placeholder"},
                    CopyCase{"NothingCached", "", true, "placeholder"},
                    CopyCase{"NothingAtAll", "", false, "about:blank"}),
    [](const testing::TestParamInfo<CopyCase>& info) { return info.param.Name; });

TEST_F(OfflineCopyTest, OfflineEveryWebPageComesFromTheCacheAndLocalPagesOpenDirectly)
{
    Exe.Write("sample/local.htm", "<p>");
    Process.Setting.Web = {"http://cached.com/", "local.htm", "http://new.com/"};
    Process.Setting.WebOffline = true;
    PageCacheEntry entry;
    entry.SourceUrlName = "http://cached.com/";
    entry.FileName = SnapshotFileName(entry.SourceUrlName);
    Folder.Files["index"] = FormatPageCacheIndex({entry});
    Folder.Files[entry.FileName] = "mhtml";
    Shown();
    for (int page = 0; page < 3; ++page) {
        TicksUntilNextNavigation();
        Complete(State.Sequence.CurrentPage.starts_with("http") ? static_cast<Browser&>(Window.Cache) : *Window.Main);
    }
    EXPECT_EQ(Window.Cache.Navigations, (std::vector<std::string>{SnapshotOf("http://cached.com/"), Placeholder()}));
    EXPECT_EQ(Window.Main->Navigations,
              (std::vector<std::string>{"about:blank", Exe.Path() + "sample/local.htm", "about:blank"}));
    EXPECT_TRUE(Server.Requests.empty());
    EXPECT_TRUE(Window.Main->Snapshots.empty());
}

TEST_F(OfflineCopyTest, APageLoadedOnlineIsKeptUnderItsNormalizedAddress)
{
    Process.Setting.Web = {"(URL) www.example.com"};
    Shown();
    NextPageLoaded();
    ASSERT_EQ(Window.Main->Snapshots.size(), 1u);
    EXPECT_EQ(Window.Main->Snapshots[0].first, SnapshotOf("http://www.example.com/"));
    FinishSnapshots(*Window.Main, Folder);
    EXPECT_EQ(Pages.Entries().at(0).SourceUrlName, "http://www.example.com/");

    // Shown again within ten minutes, the snapshot is recent enough.
    Now += 60;
    NextPageLoaded();
    EXPECT_TRUE(Window.Main->Snapshots.empty());
}

struct NotKeptCase {
    const char* Name;
    const char* Page;
    int32_t ProbeAnswer;
    int32_t PageStatus; // as the engine reports the loaded page
};

class NotKeptTest : public OfflineCopyTest, public testing::WithParamInterface<NotKeptCase> {};

TEST_P(NotKeptTest, LeavesTheCacheAlone)
{
    Process.Setting.Web = {GetParam().Page};
    Server.Answer = GetParam().ProbeAnswer;
    Shown();
    Window.Main->Answer.Status = GetParam().PageStatus;
    TicksUntilNextNavigation();
    Complete(*Window.Main);
    Complete(Window.Cache);
    EXPECT_TRUE(Window.Main->Snapshots.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, NotKeptTest,
                         testing::Values(NotKeptCase{"ProbeFailed", "http://one/", 500, 200},
                                         NotKeptCase{"ProbeForbidden", "http://one/", 403, 200},
                                         NotKeptCase{"PageLoadFailed", "http://one/", 200, 0},
                                         NotKeptCase{"PageAnsweredWithAnError", "http://one/", 200, 404},
                                         NotKeptCase{"PasswordInTheAddress", "http://user:secret@site.com/", 200, 200},
                                         NotKeptCase{"LocalPage", "/pages/local.htm", 200, 200}),
                         [](const testing::TestParamInfo<NotKeptCase>& info) { return info.param.Name; });

TEST_F(OfflineCopyTest, ThePreviousPageFinishingDuringTheProbeIsNotKeptForTheNewOne)
{
    Process.Setting.Web = {"http://one/", "http://two/"};
    Shown();
    TicksUntilNextNavigation();
    Server.WhileWaiting = [this] { Complete(*Window.Main); };
    Process.Setting.WebMaxInterval = 0;
    TicksUntilNextNavigation();
    EXPECT_TRUE(Window.Main->Snapshots.empty());
}

TEST_F(OfflineCopyTest, ClosingDuringTheProbeAbortsItAndOpensNothing)
{
    Shown();
    Server.Answer = std::nullopt;
    Server.WhileWaiting = [this] { Window.Close(); };
    PageTimer().Fire();
    EXPECT_TRUE(LogHas("probe abort"));
    EXPECT_EQ(State.Offline.ProbeState, 2);
    EXPECT_EQ(State.Offline.ProbeStatus, 404);
    EXPECT_TRUE(Window.Main->Navigations.empty());
    EXPECT_TRUE(Window.Cache.Navigations.empty());
    EXPECT_FALSE(PageTimer().Enabled());
}

TEST_F(OfflineCopyTest, ARendererCrashDuringTheProbeLeavesTheNewPageItsOwnLoadAndRetry)
{
    Shown();
    Server.WhileWaiting = [this] { Form->WebProcessTerminated(*Window.Main); };
    PageTimer().Fire();
    Server.WhileWaiting = nullptr;
    EXPECT_EQ(Window.Main->Navigations, std::vector<std::string>{"http://one/"}) << "opened once, after the answer";
    Form->WebProcessTerminated(*Window.Main);
    EXPECT_EQ(Window.Main->Navigations, (std::vector<std::string>{"http://one/", "http://one/"}));
    EXPECT_TRUE(State.Sequence.PageLoading);
}

TEST_F(OfflineCopyTest, NoProbeStartsOnceTheWindowCloses)
{
    Shown();
    Window.Close();
    Form->Offline().StartProbe("http://one/");
    EXPECT_TRUE(Server.Requests.empty());
}

TEST_F(OfflineCopyTest, StatusLineNeverShowsAPassword)
{
    Shown();
    Form->IE1StatusTextChange(*Window.Main, "http://user:secret@site.com/page");
    EXPECT_EQ(Window.StatusText, " http://***@site.com/page");
    Form->IE1StatusTextChange(*Window.Main, "Write to me@site.com");
    EXPECT_EQ(Window.StatusText, " Write to me@site.com");
}

} // namespace
