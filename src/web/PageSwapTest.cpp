/*
 * Drives the web window through fake browsers and a timer fired by hand, and checks when a page
 * loading behind takes the place of the one shown. Settings are changed before Shown(), which
 * starts the sequence; ticks then run until a page opens. Completion and first frame are reported
 * as separate events, so the tests can look at the window between the two. The last part checks
 * the scroll plan by itself, as a function of the display time.
 */
#include "web/OfflineFakes.h"
#include "web/PageScroll.h"
#include "web/WebFormFixture.h"

using namespace websaver;
using namespace websaver::test;

namespace {

// The web window with seamless page changes, the default.
class PageSwapTest : public WebFormFixture {
protected:
    PageSwapTest() { Process.Setting.WebSeamless = true; }

    FakeBrowser& Newest() { return *Window.Made.back(); }
    FakeBrowser& ShownBrowser() { return dynamic_cast<FakeBrowser&>(*Form->MainBrowser()); }
    // Ticks until a page is opened; returns the browser it loads in.
    FakeBrowser& NextPageOpened()
    {
        // A new browser, or without one the browser shown (the first page
        // loads in it, and so does every page where no second one can be
        // made).
        const size_t made = Window.Made.size();
        // Both counts are taken before the first tick, so an earlier browser or navigation cannot
        // pass for the new page.
        FakeBrowser& shown = ShownBrowser();
        const size_t navigations = shown.Navigations.size();
        for (int tick = 0; tick < 100000; ++tick) {
            PageTimer().Fire();
            if (Window.Made.size() != made)
                return Newest();
            if (shown.Navigations.size() != navigations)
                return shown;
        }
        throw std::logic_error("no page opened");
    }
    // Document is set before completion is reported, and the frame comes last because it is what
    // swaps the browsers. After a swap the browser shown before is released, so a reference to it
    // must not be used any more.
    void LoadedAndDrawn(FakeBrowser& browser)
    {
        browser.Document = true;
        Form->IE1DocumentComplete(browser);
        Form->DocumentDrawn(browser);
    }
    const PageSequenceState& Sequence() const { return State.Sequence; }
};

TEST_F(PageSwapTest, TheFirstPageLoadsBehindBlackAndShowsOnceItHasDrawn)
{
    Shown();
    EXPECT_FALSE(LogHas("show main")) << "black until a page is complete";
    FakeBrowser& first = NextPageOpened();
    EXPECT_EQ(&first, Window.Main) << "the first page needs no second browser";
    first.Document = true;
    Form->IE1DocumentComplete(first);
    EXPECT_TRUE(LogHas("main awaits a frame"));
    EXPECT_TRUE(Sequence().PageLoading) << "loaded is not yet drawn";
    EXPECT_EQ(Window.InFront, nullptr);
    Form->DocumentDrawn(first);
    EXPECT_EQ(Window.InFront, &first);
    EXPECT_FALSE(Sequence().PageLoading);
    EXPECT_EQ(Sequence().ShownPage, "http://one/");
}

TEST_F(PageSwapTest, EachNextPageReplacesTheShownOneOnlyOnceDrawnAndNeverMoreThanTwoBrowsersExist)
{
    Process.Setting.WebInterval = 0;
    Shown();
    LoadedAndDrawn(NextPageOpened());
    // Page one is already on the screen in the main browser, so the rounds start at two and the
    // last one wraps round to the start of the list.
    for (const char* page : {"http://two/", "http://three/", "http://one/"}) {
        FakeBrowser& shown = ShownBrowser();
        FakeBrowser& next = NextPageOpened();
        ASSERT_NE(&next, &shown);
        EXPECT_EQ(next.Navigations, std::vector<std::string>{page});
        EXPECT_TRUE(next.Current.Download.contains(DownloadOption::DonloadInSilentMode)) << "it has the options";
        EXPECT_EQ(Window.Live, 2);
        // What the page before does now never counts for the next one.
        Form->IE1DocumentComplete(shown);
        EXPECT_TRUE(Sequence().PageLoading);
        Form->DocumentDrawn(shown);
        EXPECT_EQ(Form->MainBrowser(), &shown) << "the page before stays until the next has drawn";
        EXPECT_EQ(Sequence().ShownPage, shown.Navigations.back());
        // The swap in here releases the browser behind `shown`; from this point on only `next` is
        // used.
        LoadedAndDrawn(next);
        EXPECT_EQ(Form->MainBrowser(), &next);
        EXPECT_EQ(Window.InFront, &next);
        EXPECT_EQ(Window.Live, 1) << "the replaced browser is released at once";
        EXPECT_EQ(Sequence().ShownPage, page);
    }
}

TEST_F(PageSwapTest, TheDisplayTimeCountsFromTheMomentThePageIsShown)
{
    Process.Setting.WebInterval = 3;
    Shown();
    LoadedAndDrawn(NextPageOpened());
    FakeBrowser& next = NextPageOpened();
    // Fifty ticks are more than the 30 that make up three seconds, so time counted during the load
    // would show up below.
    for (int tick = 0; tick < 50; ++tick)
        PageTimer().Fire();
    next.Document = true;
    Form->IE1DocumentComplete(next);
    for (int tick = 0; tick < 20; ++tick)
        PageTimer().Fire();
    EXPECT_EQ(Sequence().ShownTicks, 0) << "a page loaded behind is not yet shown";
    Form->DocumentDrawn(next);
    const size_t made = Window.Made.size();
    int ticks = 0;
    while (Window.Made.size() == made && ticks < 1000) {
        PageTimer().Fire();
        ++ticks;
    }
    // Three seconds at ten ticks a second make 30, and the next page opens on the tick after: 31.
    // Ticks counted before the frame would make the number smaller.
    EXPECT_EQ(ticks, 31);
}

struct LimitCase {
    const char* Name;
    bool HasDocument;
    bool ShownAtTheLimit;
};

class LoadLimitTest : public PageSwapTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(LoadLimitTest, APageNotDrawnByTheLimitIsShownAsFarAsItGotOrDroppedAndTheSequenceGoesOn)
{
    Process.Setting.WebInterval = 1;
    Process.Setting.WebMaxInterval = 2;
    Shown();
    LoadedAndDrawn(NextPageOpened());
    FakeBrowser& before = ShownBrowser();
    FakeBrowser& slow = NextPageOpened();
    // The slow browser reports neither completion nor a frame, so only the load limit can end the
    // wait.
    slow.Document = GetParam().HasDocument;
    int ticks = 0;
    // Taken after the slow page has opened, so the count changes only when the page after it gets
    // a browser.
    const size_t made = Window.Made.size();
    while (Window.Made.size() == made && ticks < 1000) {
        PageTimer().Fire();
        ++ticks;
    }
    // The limit of two seconds is 20 ticks, and page three opens on the 21st.
    EXPECT_EQ(ticks, 21) << "the next page opens at the load limit, as without seamless changes";
    EXPECT_EQ(Newest().Navigations, std::vector<std::string>{"http://three/"});
    // One browser holds the page on the screen and one holds page three: at the limit either the
    // slow browser or the one before it was released.
    EXPECT_EQ(Window.Live, 2);
    EXPECT_EQ(Form->MainBrowser(), GetParam().ShownAtTheLimit ? &slow : &before);
    EXPECT_EQ(Sequence().ShownPage, GetParam().ShownAtTheLimit ? "http://two/" : "http://one/");
}

INSTANTIATE_TEST_SUITE_P(Table, LoadLimitTest,
                         testing::Values(LimitCase{"ServerNeverAnsweredTheShownPageStays", false, false},
                                         LimitCase{"ADocumentStillLoadingIsShownAsItStands", true, true}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.Name; });

TEST_F(PageSwapTest, AOnePageListReloadsBehindItself)
{
    Process.Setting.Web = {"http://dashboard/"};
    Process.Setting.WebInterval = 0;
    Shown();
    LoadedAndDrawn(NextPageOpened());
    for (int reload = 0; reload < 3; ++reload) {
        FakeBrowser& shown = ShownBrowser();
        FakeBrowser& next = NextPageOpened();
        EXPECT_EQ(next.Navigations, std::vector<std::string>{"http://dashboard/"});
        EXPECT_EQ(shown.Navigations.size(), 1u) << "the page shown is left as it is";
        LoadedAndDrawn(next);
    }
}

TEST_F(PageSwapTest, TheStatusLineAndTheLastPageAreThePageShownsUntilTheNextIsShown)
{
    Process.Setting.WebLastPage = true;
    Process.Setting.WebInterval = 0;
    Shown();
    FakeBrowser& first = NextPageOpened();
    Form->IE1StatusTextChange(first, "One");
    EXPECT_EQ(Window.StatusText, " ...") << "the title waits for its page";
    LoadedAndDrawn(first);
    EXPECT_EQ(Window.StatusText, " One");
    FakeBrowser& next = NextPageOpened();
    Form->IE1StatusTextChange(next, "Two");
    EXPECT_EQ(Window.StatusText, " One");
    // Page two is still loading behind, so ShownPage is page one, and the hand-off prefers it to
    // CurrentPage.
    Form->FormClose();
    EXPECT_EQ(Desk.Launched, std::vector<std::string>{"web http://one/"}) << "the page seen last goes";
}

TEST_F(PageSwapTest, WithoutASecondBrowserTheNextPageLoadsInTheShownOne)
{
    Process.Setting.WebInterval = 0;
    // The main browser uses up the only one allowed, so the attempt to make a second fails.
    Window.BrowsersThatCanBeMade = 1;
    Shown();
    LoadedAndDrawn(NextPageOpened());
    FakeBrowser& next = NextPageOpened();
    EXPECT_EQ(&next, Window.Main);
    EXPECT_EQ(next.Navigations.back(), "http://two/");
    LoadedAndDrawn(next);
    EXPECT_FALSE(Sequence().PageLoading);
}

TEST_F(PageSwapTest, APageRefusedByItsServerCountsWithItsOfflineCopyAndIsSwappedInLaterWithoutANewTime)
{
    FakeHttpProbe server{Log};
    Probe = &server;
    server.Answer = 404;
    Shown();
    FakeBrowser& first = NextPageOpened();
    PageTimer().Fire();
    EXPECT_FALSE(Sequence().PageLoading) << "the offline copy is what shows";
    EXPECT_TRUE(Window.OfflinePanelVisible);
    for (int tick = 0; tick < 5; ++tick)
        PageTimer().Fire();
    // Display time already runs for the offline copy. The late frame of the real page must leave
    // the count alone, or the page would stay longer than its setting.
    const int32_t shownTicks = Sequence().ShownTicks;
    LoadedAndDrawn(first);
    EXPECT_EQ(Sequence().ShownTicks, shownTicks);
    EXPECT_TRUE(Window.OfflinePanelVisible) << "the offline copy stays in front";
}

TEST_F(PageSwapTest, ALongPageScrollsFromTheMomentItIsShownInBothKindsOfChange)
{
    Process.Setting.WebAutoScroll = true;
    Shown();
    FakeBrowser& first = NextPageOpened();
    first.Document = true;
    Form->IE1DocumentComplete(first);
    EXPECT_FALSE(LogHas("main scrolls 2000+6000")) << "not while it is out of sight";
    Form->DocumentDrawn(first);
    EXPECT_TRUE(LogHas("main scrolls 2000+6000"));

    // The first half has logged the same entry, which would satisfy the last check by itself.
    Log.clear();
    Process.Setting.WebSeamless = false;
    Shown();
    PageTimer().Fire();
    // No frame is reported: completion alone has to start the scroll here.
    Form->IE1DocumentComplete(*Window.Main);
    EXPECT_TRUE(LogHas("main scrolls 2000+6000")) << "without seamless changes, from the load on";
}

struct ScrollCase {
    const char* Name;
    int32_t DisplaySeconds;
    PageScrollPlan Plan;
};

class PageScrollTest : public testing::TestWithParam<ScrollCase> {};

TEST_P(PageScrollTest, PausesAtTheTopAndTheBottomAndScrollsInBetween)
{
    EXPECT_EQ(PlanPageScroll(GetParam().DisplaySeconds), GetParam().Plan);
}

// The pause at each end is a fifth of the display time and at most 3000 ms; the scroll gets the
// rest. Ten seconds give 2000 + 6000 + 2000, and 60 seconds give 3000 + 54000 + 3000, as a fifth
// would be 12000. For the largest value the three parts add up to 2147483647, so the time in
// milliseconds stops at the largest int32_t.
INSTANTIATE_TEST_SUITE_P(Table, PageScrollTest,
                         testing::Values(ScrollCase{"DefaultInterval", 10, {2000, 6000}},
                                         ScrollCase{"ShortTimeShortPauses", 1, {200, 600}},
                                         ScrollCase{"LongTimePausesAtMostThreeSeconds", 60, {3000, 54000}},
                                         ScrollCase{"NoTimeNoScroll", 0, {0, 0}},
                                         ScrollCase{"NegativeNoScroll", -5, {0, 0}},
                                         ScrollCase{"HugeTimeDoesNotWrap", 2147483647, {3000, 2147477647}}),
                         [](const testing::TestParamInfo<ScrollCase>& info) { return info.param.Name; });

} // namespace
