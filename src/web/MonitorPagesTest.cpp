/*
 * Runs MonitorPages together with the primary monitor's form on fake windows, a fake probe and a
 * hand-driven timer. LoopStarts opens the first pages and Fire stands for one tick, while the
 * tests report each page as loaded themselves. The form gets the MonitorPages object twice, as
 * covers and as followers, so both placement and page changes reach the same windows. What
 * happened is read from the fake browsers, the probe's requests and one log for each window.
 */
#include "web/MonitorPages.h"

#include "content/ContentList.h"

#include "web/OfflineFakes.h"
#include "web/WebFormFixture.h"

using namespace websaver;
using namespace websaver::test;

namespace {

// Web windows of other monitors on fakes, each logging into a log of its own.
class FakeMonitorWindows final : public MonitorPageWindowFactory {
public:
    std::unique_ptr<WebWindowHost> CreateMonitorPageWindow(const MonitorRect& area, BrowserEvents&) override
    {
        Logs.push_back(std::make_unique<CallLog>());
        auto window = std::make_unique<FakeWindowHost>(*Logs.back());
        // Placing the window here puts its first area into its own log, where AreaOf finds it.
        window->PlaceAt(area.X, area.Y, area.Width, area.Height);
        return window;
    }
    // Held by pointer, so a log keeps its address while the vector grows. Entry 0 belongs to
    // monitor 2.
    std::vector<std::unique_ptr<CallLog>> Logs;
};

// The saver with a page of its own on every monitor: the primary monitor's
// form with the other monitors' windows as its covers and followers.
class MonitorPagesTest : public WebFormFixture {
protected:
    MonitorPagesTest()
    {
        Process.Setting.WebMonitorPages = true;
        // Four pages for three monitors, so the offsets 1 and 2 lead to different pages and the
        // wrap at the end of the list can be seen.
        Process.Setting.Web = {"http://one/", "http://two/", "http://three/", "http://four/"};
        Desk.MonitorList = {{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 800, 600}};
        Probe = &Server;
    }

    TWebFullscreenForm& ShownWithPages()
    {
        // Made before the form, which is given its address.
        Pages = std::make_unique<MonitorPages>(MonitorPagesServices{
            Process.Setting, Process.Random, [] { return ItemContext{}; }, Desk, Windows, Probe, Cache});
        Form = std::make_unique<TWebFullscreenForm>(WebFormServices{
            Process.Setting, Process.Start, Process.Folder, Process.Random, State, Window, Desk, Timers,
            [this] { return NowMs; }, Payload, &Music, Pages.get(), LastPageFolder, Probe, Cache, Pages.get()});
        Form->FormShow();
        return *Form;
    }

    // The monitor must have a window: the result of WindowOf is used without a null check.
    FakeBrowser& MainOf(int monitor) { return dynamic_cast<FakeBrowser&>(*Pages->WindowOf(monitor)->MainBrowser()); }
    // The page each monitor shows now, the primary one first.
    std::vector<std::string> Shown(int monitors)
    {
        std::vector<std::string> pages{Window.Main->Location};
        // The count includes the primary monitor, so 3 stands for the primary one and monitors 2
        // and 3.
        for (int monitor = FirstOtherMonitor; monitor < FirstOtherMonitor + monitors - 1; ++monitor)
            pages.push_back(MainOf(monitor).Location);
        return pages;
    }
    // Where a monitor's window was placed last.
    std::string AreaOf(int monitor)
    {
        const CallLog& log = MainOf(monitor).Log;
        // Searched from the end, because a window that follows its monitor is placed more than
        // once.
        const auto place = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) { return e.starts_with("place "); });
        return place == log.rend() ? "" : *place;
    }
    void CompleteAll(int monitors)
    {
        Form->IE1DocumentComplete(*Window.Main);
        for (int monitor = FirstOtherMonitor; monitor < FirstOtherMonitor + monitors - 1; ++monitor)
            Pages->WindowOf(monitor)->IE1DocumentComplete(MainOf(monitor));
    }

    FakeHttpProbe Server{Log};
    FakeMonitorWindows Windows;
    std::unique_ptr<MonitorPages> Pages;
};

TEST_F(MonitorPagesTest, MonitorsAreNumberedLeftToRightThenTopToBottomAndShowTheirOwnListOrTheWebListAhead)
{
    // Listed out of order; one mirrors the primary monitor, one overlaps
    // monitor 2: neither gets a window.
    Desk.MonitorList = {{0, 0, 800, 600},   {1600, 0, 800, 600}, {800, 600, 800, 600},
                        {800, 0, 800, 600}, {0, 0, 1024, 768},   {900, 100, 400, 300}};
    // Monitor 3 takes its own list but still uses up a number, so monitor 4 is 3 pages ahead of
    // the primary one, not 2.
    Process.Setting.MonitorWeb[3] = {"http://own-a/", "http://own-b/"};
    ShownWithPages();
    ASSERT_EQ(Windows.Logs.size(), 3u);
    EXPECT_EQ(AreaOf(2), "place 800,0 800x600");
    EXPECT_EQ(AreaOf(3), "place 800,600 800x600");
    EXPECT_EQ(AreaOf(4), "place 1600,0 800x600");
    EXPECT_FALSE(LogHas("create covers"));

    PageTimer().LoopStarts();
    EXPECT_EQ(Shown(4), (std::vector<std::string>{"http://one/", "http://two/", "http://own-a/", "http://four/"}));
    // With no interval to wait out, the first tick after the pages have loaded changes them.
    Process.Setting.WebInterval = 0;
    CompleteAll(4);
    PageTimer().Fire();
    // The primary page is at index 1 now. Monitor 2 shows index 2, and monitor 4 would be at index
    // 4, which wraps to 0, the first page.
    EXPECT_EQ(Shown(4), (std::vector<std::string>{"http://two/", "http://three/", "http://own-b/", "http://one/"}));
    // Every page was asked for before it was opened, the other monitors'
    // after the primary one's.
    EXPECT_EQ(Server.Requests.size(), 8u);
    // Requests 0 to 3 are the opening round, so 4 is the primary monitor's second page and 7 is
    // monitor 4's.
    EXPECT_EQ(Server.Requests[4].Url, "http://two/");
    EXPECT_EQ(Server.Requests[7].Url, "http://one/");
}

TEST_F(MonitorPagesTest, ShuffledPagesStayOnePageApartOnTheSharedList)
{
    Process.Setting.WebSequence = PlayOrderShuffle;
    Process.Setting.WebInterval = 0;
    Process.Random.Seed(4242);
    ShownWithPages();
    PageTimer().LoopStarts();
    const ContentList& web = Process.Setting.Web;
    for (int change = 0; change < 20; ++change) {
        const auto at = [&](const std::string& page) { return std::find(web.begin(), web.end(), page) - web.begin(); };
        // The distance is measured in the list as written, not in the shuffled order. With the
        // primary page at index 3, monitor 2 shows index 0 and monitor 3 index 1.
        EXPECT_EQ(at(MainOf(2).Location), (at(Window.Main->Location) + 1) % 4);
        EXPECT_EQ(at(MainOf(3).Location), (at(Window.Main->Location) + 2) % 4);
        CompleteAll(3);
        PageTimer().Fire();
    }
}

struct TogetherCase {
    const char* Name;
    // The tick after the first page change at which monitor 2's page
    // completes; -1 for never.
    int SlowPageCompletesAt;
    int ExpectedTicks; // from the tick that opened the pages to the next change
};

class PagesChangeTogetherTest : public MonitorPagesTest, public testing::WithParamInterface<TogetherCase> {};

TEST_P(PagesChangeTogetherTest, TheNextPagesWaitForTheSlowestWithinTheLoadLimit)
{
    Process.Setting.WebInterval = 3;
    Process.Setting.WebMaxInterval = 20;
    ShownWithPages();
    PageTimer().LoopStarts();
    // The primary page and monitor 3's are loaded before the first tick, which leaves monitor 2 as
    // the only one to wait for.
    Form->IE1DocumentComplete(*Window.Main);
    Pages->WindowOf(3)->IE1DocumentComplete(MainOf(3));
    int ticks = 0;
    // The bound ends the loop with a failed expectation if the page never changes.
    while (Window.Main->Navigations.size() == 1 && ticks < 1000) {
        // The page completes before the tick of that number fires, so that tick already finds it
        // loaded.
        if (++ticks == GetParam().SlowPageCompletesAt)
            Pages->WindowOf(2)->IE1DocumentComplete(MainOf(2));
        PageTimer().Fire();
    }
    EXPECT_EQ(ticks, GetParam().ExpectedTicks);
    EXPECT_EQ(MainOf(2).Navigations.size(), 2u);
    EXPECT_EQ(MainOf(3).Navigations.size(), 2u);
}

// The interval of 3 takes 30 ticks, counted from the slowest page: loaded at tick 1 gives 31, at
// tick 50 gives 80. A page that never loads is given up after the limit of 20, which is 200 ticks,
// and the change comes on tick 201 without a further interval.
INSTANTIATE_TEST_SUITE_P(Table, PagesChangeTogetherTest,
                         testing::Values(TogetherCase{"AllLoadedAtOnce", 1, 31},
                                         TogetherCase{"ShownForTheIntervalAfterTheSlowestLoaded", 50, 80},
                                         TogetherCase{"SlowestGivenUpAtTheLoadLimit", -1, 201}),
                         [](const testing::TestParamInfo<TogetherCase>& info) { return info.param.Name; });

TEST_F(MonitorPagesTest, WindowsKeepTheirNumberWhenMonitorsComeAndGoAndNewOnesFollowAtTheNextChange)
{
    Process.Setting.WebInterval = 0;
    ShownWithPages();
    PageTimer().LoopStarts();
    const std::vector<std::string> first = Shown(3);

    // Monitor 2 is unplugged: what was monitor 3 is monitor 2 now, and the
    // window of number 2 moves there with its list.
    Desk.MonitorList = {{0, 0, 800, 600}, {1600, 0, 800, 600}};
    Form->MonitorsChanged();
    EXPECT_EQ(Pages->WindowOf(3), nullptr);
    EXPECT_EQ(AreaOf(2), "place 1600,0 800x600");
    // Moving the window leaves its page alone: it still shows the second page, not the one monitor
    // 3 had.
    EXPECT_EQ(MainOf(2).Location, first[1]);

    Desk.MonitorList = {{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 800, 600}, {2400, 0, 800, 600}};
    Form->MonitorsChanged();
    EXPECT_EQ(AreaOf(2), "place 800,0 800x600");
    EXPECT_EQ(AreaOf(4), "place 2400,0 800x600");
    EXPECT_TRUE(MainOf(4).Navigations.empty()) << "a new window opened a page before the next change";
    // Only the primary monitor and monitor 2 have a page loading; the windows of monitors 3 and 4
    // are new and have opened none.
    CompleteAll(2);
    PageTimer().Fire();
    EXPECT_EQ(Shown(4), (std::vector<std::string>{"http://two/", "http://three/", "http://four/", "http://one/"}));
}

struct DuringProbeCase {
    const char* Name;
    bool Close; // otherwise the monitors change
};

class DuringAFollowersProbeTest : public MonitorPagesTest, public testing::WithParamInterface<DuringProbeCase> {};

// The other monitors' windows wait for their probes in the nested main loop,
// where the monitors may change and input may close the saver. No window
// goes while its page change is under way; the change comes after.
TEST_P(DuringAFollowersProbeTest, NoWindowGoesWhileItsPageChanges)
{
    ShownWithPages();
    Server.WhileWaiting = [this] {
        // The primary monitor's own request comes first and is let through. The second page is
        // monitor 2's, asked for while MonitorPages is going through its windows.
        if (Server.Requests.back().Url != "http://two/")
            return;
        Server.WhileWaiting = nullptr;
        if (GetParam().Close) {
            Window.Close();
        } else {
            // Only the primary monitor is left, so both other windows are surplus, including the
            // one that is waiting for its probe.
            Desk.MonitorList = {{0, 0, 800, 600}};
            Form->MonitorsChanged();
        }
    };
    PageTimer().LoopStarts();
    // LoopStarts has returned by now, so the removal that was put off has been carried out.
    EXPECT_EQ(Pages->WindowOf(2), nullptr);
    if (GetParam().Close) {
        // One request for the primary monitor and one for monitor 2; the loop stops before it
        // reaches monitor 3.
        EXPECT_EQ(Server.Requests.size(), 2u) << "a page was asked for after the saver closed";
        EXPECT_FALSE(PageTimer().Enabled());
    } else {
        EXPECT_TRUE(PageTimer().Enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DuringAFollowersProbeTest,
                         testing::Values(DuringProbeCase{"MonitorsChange", false}, DuringProbeCase{"SaverCloses", true}),
                         [](const testing::TestParamInfo<DuringProbeCase>& info) { return info.param.Name; });

TEST_F(MonitorPagesTest, ClosingHidesEveryWindowAndFreesThem)
{
    ShownWithPages();
    PageTimer().LoopStarts();
    const CallLog& second = MainOf(2).Log;
    // Pins the last entry before closing, so the "hide" found below must come from the close.
    EXPECT_EQ(second.back(), "main navigate http://two/");
    Window.Close();
    EXPECT_EQ(Pages->WindowOf(2), nullptr);
    EXPECT_EQ(Pages->WindowOf(3), nullptr);
    // The log outlives its window: the window was hidden before it went.
    EXPECT_EQ(Windows.Logs[0]->back(), "hide");
}

TEST_F(MonitorPagesTest, TheMusicPlaysOnceAndTheLastPageIsThePrimaryMonitors)
{
    Process.Setting.WebLastPage = true;
    ShownWithPages();
    PageTimer().LoopStarts();
    // Three windows opened a page in this round, but only the primary monitor's form is given the
    // music.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "music step"), 1);
    Window.Close();
    // Monitors 2 and 3 were showing other pages at this moment, and neither is launched.
    EXPECT_EQ(Desk.Launched, std::vector<std::string>{"web http://one/"});
}

TEST_F(MonitorPagesTest, AnEmptyWebListStillChangesTheOtherMonitorsOwnPages)
{
    // Monitor 3 has no list of its own and falls back on this empty one, while monitor 2 is given
    // its own below.
    Process.Setting.Web.clear();
    Process.Setting.WebInterval = 1;
    Process.Setting.MonitorWeb[2] = {"http://a/", "http://b/"};
    ShownWithPages();
    PageTimer().LoopStarts();
    EXPECT_EQ(MainOf(2).Navigations, std::vector<std::string>{"http://a/"});
    EXPECT_TRUE(MainOf(3).Navigations.empty()) << "the empty Web list opened a page";
    Pages->WindowOf(2)->IE1DocumentComplete(MainOf(2));
    int ticks = 0;
    while (MainOf(2).Navigations.size() == 1 && ticks < 1000) {
        ++ticks;
        PageTimer().Fire();
    }
    // The page was loaded before tick 1 and the interval of 1 takes 10 ticks, so the change comes
    // on tick 11, although the primary monitor has no page to time.
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(MainOf(2).Navigations.back(), "http://b/");
    EXPECT_TRUE(Window.Main->Navigations.empty());
}

TEST_F(MonitorPagesTest, EveryMonitorGetsItsWindowEvenWhereTheWindowWouldSpanThem)
{
    Process.Setting.WebSameMonitor = false;
    ShownWithPages();
    // Without pages for each monitor this setting would spread the window over the desktop.
    // WebMonitorPages takes precedence in the placement, so the window is maximized on the primary
    // monitor and the others get windows.
    EXPECT_TRUE(LogHas("maximize"));
    EXPECT_NE(Pages->WindowOf(3), nullptr);
}

} // namespace
