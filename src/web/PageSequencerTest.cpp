/*
 * Drives the page sequence through the form with a test window and timer, and checks which address
 * the main browser is sent to and after how many ticks. A typical test sets the options, calls
 * Shown, lets ticks pass until a navigation comes, and reports the page loaded through Complete.
 * Without that report the load limit, not the display time, decides when the next page opens. Ten
 * ticks make a second, so an interval of 2 s takes 20 ticks and one more that opens the next page.
 */
#include "web/WebFormFixture.h"

#include "TempFolder.h"

using namespace websaver;
using namespace websaver::test;

namespace {

class PageSequencerTest : public WebFormFixture {
protected:
    // Ends the load: PageEvent clears PageLoading and StartDisplayTime sets ShownTicks back to 0,
    // so the display time counts from this call.
    void Complete() { Form->IE1DocumentComplete(*Window.Main); }
};

TEST_F(PageSequencerTest, FirstTickOpensTheFirstPageThenListOrderRepeats)
{
    // With an interval of 0 the due count is 0, which ShownTicks meets as soon as the page is
    // loaded, so each page lasts one tick.
    Process.Setting.WebInterval = 0;
    Shown();
    std::vector<std::string> opened;
    for (int page = 0; page < 7; ++page) {
        ASSERT_EQ(TicksUntilNextNavigation(), 1);
        opened.push_back(Window.Main->Navigations.back());
        Complete();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"http://one/", "http://two/", "http://three/", "http://one/",
                                                "http://two/", "http://three/", "http://one/"}));
    EXPECT_EQ(State.Sequence.CurrentPage, "http://one/");
}

TEST_F(PageSequencerTest, TheFirstPageOpensWhenTheMainLoopStartsWithoutWaitingForATick)
{
    Shown();
    EXPECT_TRUE(Window.Main->Navigations.empty()) << "nothing is opened before the window is on screen";
    // ShownTicks is still -1 here, which Timer1Timer takes as due at once whatever the interval.
    PageTimer().LoopStarts();
    EXPECT_EQ(Window.Main->Navigations, std::vector<std::string>{"http://one/"});
    EXPECT_TRUE(PageTimer().Enabled()) << "the ticks go on after it";
}

struct TimingCase {
    const char* Name;
    int32_t WebInterval;
    int32_t WebMaxInterval;
    bool PageCompletes;
    int ExpectedTicks; // from the tick that opened a page to the tick that opens the next
};

class SequencerTimingTest : public PageSequencerTest, public testing::WithParamInterface<TimingCase> {};

TEST_P(SequencerTimingTest, NextPageFollowsAfterTheCountedTicks)
{
    const TimingCase& c = GetParam();
    Process.Setting.WebInterval = c.WebInterval;
    Process.Setting.WebMaxInterval = c.WebMaxInterval;
    Shown();
    ASSERT_EQ(TicksUntilNextNavigation(), 1);
    if (c.PageCompletes)
        Complete();
    EXPECT_EQ(TicksUntilNextNavigation(), c.ExpectedTicks);
}

// A loaded page counts up to ten times its interval and is replaced on the tick after: 3 s gives
// 30 + 1 = 31. An unloaded one does the same with the load limit: 20 s gives 200 + 1 = 201. A due
// count of 0 or less is met on the first tick. The huge interval makes 4294967300 ticks, which
// would wrap to 4 in 32 bits; -1 means that no navigation came.
INSTANTIATE_TEST_SUITE_P(
    Table, SequencerTimingTest,
    testing::Values(TimingCase{"ShownForIntervalPlusOneTick", 3, 20, true, 31},
                    TimingCase{"DefaultInterval", 10, 20, true, 101},
                    TimingCase{"ZeroIntervalNextTick", 0, 20, true, 1},
                    TimingCase{"NegativeIntervalNextTick", -4, 20, true, 1},
                    TimingCase{"GivenUpAfterMaxInterval", 10, 20, false, 201},
                    TimingCase{"ZeroMaxIntervalGivesUpAtOnce", 10, 0, false, 1},
                    TimingCase{"HugeIntervalDoesNotWrap", 429496730, 20, true, -1}),
    [](const testing::TestParamInfo<TimingCase>& info) { return info.param.Name; });

TEST_F(PageSequencerTest, LoadTimeIsNotTakenOffTheDisplayTime)
{
    Process.Setting.WebInterval = 2;
    Shown();
    TicksUntilNextNavigation();
    // These ticks go to LoadTicks alone, so the whole display time is still to come after
    // Complete.
    for (int tick = 0; tick < 15; ++tick)
        PageTimer().Fire();
    EXPECT_EQ(State.Sequence.LoadTicks, 15);
    Complete();
    EXPECT_FALSE(State.Sequence.PageLoading);
    EXPECT_EQ(TicksUntilNextNavigation(), 21);
}

TEST_F(PageSequencerTest, AShownPageLetsTheTimerSleepUntilItsTimeIsUp)
{
    Process.Setting.WebInterval = 300;
    Shown();
    TicksUntilNextNavigation();
    for (int tick = 0; tick < 5; ++tick)
        PageTimer().Fire();
    EXPECT_EQ(State.Sequence.LoadTicks, 5) << "a loading page is watched every tick";
    Complete();
    const int before = PageTimer().Ticks;
    EXPECT_EQ(TicksUntilNextNavigation(), 3001) << "the page changes when it did";
    // A sleep is capped at 600 ticks, so five wakes count up to the 3000 due and a sixth opens the
    // next page.
    EXPECT_LE(PageTimer().Ticks - before, 7) << "one wake a minute while the page is shown";
}

TEST_F(PageSequencerTest, DownloadBeginNeverEndsLoadingAndCacheEventsCountOnlyWhenEngaged)
{
    Shown();
    TicksUntilNextNavigation();
    Form->EmbeddedWB1DownloadBegin(*Window.Main);
    EXPECT_TRUE(State.Sequence.PageLoading);
    Form->IE1DocumentComplete(Window.Cache);
    EXPECT_TRUE(State.Sequence.PageLoading);
    // Until the offline copy is engaged, PageEvent returns at once for the cache browser.
    State.Offline.OfflineCopyEngaged = true;
    Form->IE1DocumentComplete(Window.Cache);
    EXPECT_FALSE(State.Sequence.PageLoading);
}

TEST_F(PageSequencerTest, ShuffleDrawsFromTheSharedGenerator)
{
    Process.Setting.WebSequence = PlayOrderShuffle;
    Process.Setting.WebInterval = 0;
    Process.Setting.Web = {"http://0/", "http://1/", "http://2/", "http://3/", "http://4/"};
    Shown();
    // Seeded after Shown, so that both generators start level at the first page. Each page must
    // draw exactly one number: a further draw from the shared generator would shift the addresses
    // after it.
    Process.Random.Seed(12345);
    RandomGenerator expected;
    expected.Seed(12345);
    for (int page = 0; page < 12; ++page) {
        TicksUntilNextNavigation();
        EXPECT_EQ(Window.Main->Navigations.back(), "http://" + std::to_string(expected.Below(5)) + "/");
        Complete();
    }
}

TEST_F(PageSequencerTest, UnknownOrderAndIntelligentRandomShowListOrder)
{
    // NextIndex compares with PlayOrderShuffle alone, so every other value takes list order.
    for (uint8_t order : {uint8_t{2}, uint8_t{3}, uint8_t{255}}) {
        Process.Setting.WebSequence = order;
        Process.Setting.WebInterval = 0;
        State = WebState{};
        Shown();
        std::vector<std::string> opened;
        for (int page = 0; page < 4; ++page) {
            TicksUntilNextNavigation();
            opened.push_back(Window.Main->Navigations.back());
            Complete();
        }
        EXPECT_EQ(opened, (std::vector<std::string>{"http://one/", "http://two/", "http://three/", "http://one/"}))
            << int{order};
    }
}

TEST_F(PageSequencerTest, EmptyListKeepsTryingWithTheTimerRunning)
{
    Process.Setting.Web.clear();
    Shown();
    for (int tick = 0; tick < 50; ++tick)
        PageTimer().Fire();
    EXPECT_TRUE(Window.Main->Navigations.empty());
    EXPECT_TRUE(PageTimer().Enabled());
    // Still -1, because NextPage returns for an empty list before it touches the counters or the
    // timer.
    EXPECT_EQ(State.Sequence.ShownTicks, -1);
}

TEST_F(PageSequencerTest, TimerIsOffDuringNextPageAndBackOnEvenWhenAStepFails)
{
    Process.Setting.WebInterval = 0;
    Shown();
    Window.Main->FailNavigation = true;
    PageTimer().Fire();
    EXPECT_EQ(Window.Main->TimerStateAtNavigate, std::vector<bool>{false});
    EXPECT_TRUE(PageTimer().Enabled());

    // The sequence goes on: the failed page is given up like any other.
    Window.Main->FailNavigation = false;
    // OpenPage had set PageLoading before the navigation failed, so the page waits out the 20 s
    // load limit, 200 ticks and one more, although the interval is 0.
    EXPECT_EQ(TicksUntilNextNavigation(), 201);
    EXPECT_EQ(Window.Main->Navigations.back(), "http://two/");
}

TEST_F(PageSequencerTest, EntriesAreResolvedBeforeOpeningAndOpenedEvenWhenMissing)
{
    TempFolder exe;
    exe.Write("sample/page.htm", "<p>");
    Process.Folder.ExeFolder = exe.Path();
    Process.Folder.InstallFolder = exe.Path() + "none/";
    Process.Setting.Web = {"page.htm", "missing.htm", "(URL) http://x/?a**1"};
    Process.Setting.WebInterval = 0;
    Shown();
    for (int page = 0; page < 3; ++page) {
        TicksUntilNextNavigation();
        Complete();
    }
    EXPECT_EQ(Window.Main->Navigations, (std::vector<std::string>{exe.Path() + "sample/page.htm",
                                                                  exe.Path() + "sample/missing.htm",
                                                                  "http://x/?a=1"}));
    // OpenPage resolves a copy of the entry, so the list can be gone through again from the same
    // text.
    EXPECT_EQ(Process.Setting.Web[2], "(URL) http://x/?a**1") << "the list keeps its stored form";
}

TEST_F(PageSequencerTest, OfflineModeShowsThePlaceholderForWebPagesOnly)
{
    TempFolder exe;
    exe.Write("sample/blackpage.html", "<body bgcolor=black>");
    exe.Write("sample/local.htm", "<p>");
    Process.Folder.ExeFolder = exe.Path();
    Process.Setting.WebOffline = true;
    Process.Setting.WebInterval = 0;
    Process.Setting.Web = {"http://web/", "local.htm"};
    Shown();

    PageTimer().Fire();
    EXPECT_TRUE(Window.OfflinePanelVisible);
    EXPECT_EQ(Window.Cache.Navigations, std::vector<std::string>{exe.Path() + "sample/blackpage.html"});
    EXPECT_EQ(Window.Main->Navigations, std::vector<std::string>{"about:blank"});
    EXPECT_TRUE(Window.Cache.Current.Download.count(DownloadOption::WorkOffline));
    EXPECT_TRUE(Window.Cache.Current.Offline);
    EXPECT_EQ(State.Offline.ProbeState, 0);

    // The offline copy is engaged now, so its completion counts as the page's, and the next tick
    // moves on to the local file.
    Form->IE1DocumentComplete(Window.Cache);
    EXPECT_FALSE(State.Sequence.PageLoading);
    TicksUntilNextNavigation();
    EXPECT_EQ(Window.Main->Navigations.back(), exe.Path() + "sample/local.htm");
    EXPECT_FALSE(Window.OfflinePanelVisible);
}

TEST_F(PageSequencerTest, PlaceholderMissingGivesABlankOfflineCopy)
{
    Process.Folder.ExeFolder = "/nonexistent/";
    Process.Setting.WebOffline = true;
    Shown();
    PageTimer().Fire();
    EXPECT_EQ(Window.Cache.Navigations, std::vector<std::string>{"about:blank"});
}

TEST_F(PageSequencerTest, RendererCrashRetriesALoadingPageOnceThenLetsItsTimeRun)
{
    Process.Setting.WebInterval = 2;
    Shown();
    TicksUntilNextNavigation();
    // The cache browser does not hold the page, so its crash must not use up the single retry.
    Form->WebProcessTerminated(Window.Cache);
    EXPECT_TRUE(State.Sequence.PageLoading);

    Form->WebProcessTerminated(*Window.Main);
    EXPECT_EQ(Window.Main->Navigations, (std::vector<std::string>{"http://one/", "http://one/"}));
    EXPECT_TRUE(State.Sequence.PageLoading);

    // CrashRetried is set by now and only OpenPage clears it, so this crash ends the loading.
    // ShownTicks has been 0 since the page was opened, which leaves 20 ticks and one more.
    Form->WebProcessTerminated(*Window.Main);
    EXPECT_FALSE(State.Sequence.PageLoading);
    EXPECT_EQ(TicksUntilNextNavigation(), 21) << "the display time runs; no new page every tick";
    EXPECT_EQ(Window.Main->Navigations.back(), "http://two/");

    // A crash while a page is shown leaves its display time as it is.
    Complete();
    // One of the 21 ticks passes here; the crash after it resets nothing, so 20 remain.
    PageTimer().Fire();
    Form->WebProcessTerminated(*Window.Main);
    EXPECT_EQ(Window.Main->Navigations.back(), "http://two/");
    EXPECT_EQ(TicksUntilNextNavigation(), 20);
}

} // namespace
