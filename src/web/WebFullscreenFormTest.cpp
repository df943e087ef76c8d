/*
 * Drives the full-screen web form against a fake window, browsers, timers and monitors. The fakes
 * add to one call log, so a test can compare the whole log for order or look for a single entry.
 * Most tests change the settings, monitors or fake window first, then make the form and call
 * FormShow or one handler. Two tables vary the monitor layout and the browser settings; the second
 * calls ApplyBrowserOptions directly, with no form in between.
 */
#include "web/WebFormFixture.h"

#include "web/WebBrowserOptions.h"

using namespace websaver;
using namespace websaver::test;

namespace {

class WebFullscreenFormTest : public WebFormFixture {};

TEST_F(WebFullscreenFormTest, ShowRunsItsStepsInOrder)
{
    Make();
    // Making the form may create the page timer but must not start it; until FormShow nothing
    // should tick.
    EXPECT_EQ(Timers.Created.size(), 1u) << "no timer but the page timer wakes the saver";
    EXPECT_FALSE(PageTimer().Enabled());
    // The allowance starts at 20 by default, so it is spent down to 3 first; otherwise the check
    // for 20 below would pass even if FormShow refilled nothing.
    State.Exit.MouseMoveAllowance = 3;
    Form->FormShow();
    // The whole log is compared, so a missing, extra or reordered step fails the test, not just a
    // wrong one.
    EXPECT_EQ(Log, (CallLog{"input filter", "maximize", "topmost", "create browser", "main options", "show main", "music step",
                            "status shown", "saver running", "cursor hidden", "timer100 at once"}));
    EXPECT_EQ(State.Exit.MouseMoveAllowance, 20);
    // FormShow chooses no page itself: the ticks are still -1 and the address is empty, which
    // leaves the first page to the timer that the last log entry set off.
    EXPECT_EQ(State.Sequence.ShownTicks, -1);
    EXPECT_TRUE(State.Sequence.CurrentPage.empty());
    EXPECT_EQ(Window.StatusText, " ...");
}

TEST_F(WebFullscreenFormTest, StatusLineAndCursorFollowTheSettings)
{
    Process.Setting.WebShowStatus = false;
    Process.Setting.ShowCursor = true;
    Make().FormShow();
    EXPECT_TRUE(LogHas("status hidden"));
    EXPECT_FALSE(LogHas("cursor hidden"));
    // Keeping the cursor visible must not skip the step that marks the saver as running.
    EXPECT_TRUE(LogHas("saver running"));
}

// One monitor layout and the log entry it must lead to. Name becomes the end of the test's name,
// so it has to be unique in the table and made of letters and digits.
struct PlacementCase {
    const char* Name;
    std::vector<MonitorRect> Monitors;
    bool WebSameMonitor;
    std::string Placement;
    bool CoversCreated;
};

class PlacementTest : public WebFormFixture, public testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PlacesTheWindow)
{
    const PlacementCase& c = GetParam();
    Desk.MonitorList = c.Monitors;
    Process.Setting.WebSameMonitor = c.WebSameMonitor;
    Make().FormShow();
    EXPECT_TRUE(LogHas(c.Placement));
    EXPECT_EQ(LogHas("create covers"), c.CoversCreated);
}

// A spanning window covers the bounding box of the monitors: two side by side give 1280 + 1024 =
// 2304 wide and the taller height, 1024; three give 800 + 800 + 640 = 2240 by 600. Covers are
// expected only where there is a second monitor and the window stays on one.
INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTest,
    testing::Values(PlacementCase{"OneMonitorSame", {{0, 0, 1280, 1024}}, true, "maximize", false},
                    PlacementCase{"OneMonitorNotSame", {{0, 0, 1280, 1024}}, false, "maximize", false},
                    PlacementCase{"TwoMonitorsSame", {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}}, true, "maximize", true},
                    PlacementCase{"TwoMonitorsSpan", {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}}, false,
                                  "place 0,0 2304x1024", false},
                    PlacementCase{"ThreeMonitorsSpan", {{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 640, 480}},
                                  false, "place 0,0 2240x600", false}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.Name; });

TEST_F(WebFullscreenFormTest, BrowserFailureShowsTheMessageAndStopsShowingButInputStillEnds)
{
    Window.BrowserCanBeCreated = false;
    Make().FormShow();
    // The log ends with the message, so none of the later steps, from the main options to hiding
    // the cursor, may run without a browser.
    EXPECT_EQ(Log, (CallLog{"input filter", "maximize", "topmost", "create browser",
                            "message Error: Creating the web browser failed: the WebKitGTK web engine could not "
                            "be started."}));
    EXPECT_FALSE(PageTimer().Enabled());
    EXPECT_EQ(Form->MainBrowser(), nullptr);

    // The input filter is installed as the first step, before the browser is tried, so a key press
    // can still close a form that has nothing to show.
    InputEvent key;
    key.Type = InputEvent::Kind::KeyDown;
    Window.Filter(key);
    EXPECT_TRUE(LogHas("close"));
    EXPECT_FALSE(Window.Visible);
}

// A change to the default settings and the options it must produce. Both sets are compared whole,
// so an option too many fails as well as one missing.
struct OptionsCase {
    const char* Name;
    std::function<void(TSaverSetting&)> Change;
    std::set<DownloadOption> Download;
    std::set<UiOption> Ui;
    bool Offline;
};

class BrowserOptionsTest : public WebFormFixture, public testing::WithParamInterface<OptionsCase> {};

TEST_P(BrowserOptionsTest, MapsSettingsToOptions)
{
    const OptionsCase& c = GetParam();
    c.Change(Process.Setting);
    FakeBrowser browser("b", Log);
    ApplyBrowserOptions(browser, Process.Setting);
    EXPECT_EQ(browser.Current.Download, c.Download);
    EXPECT_EQ(browser.Current.Ui, c.Ui);
    EXPECT_EQ(browser.Current.Offline, c.Offline);
}

using D = DownloadOption;
using U = UiOption;

// Image, sound and video options are present while their setting is on, whereas the script, Java
// and ActiveX ones are prohibitions that appear when things are switched off. Silent mode is
// expected in every row, and working offline shows up both as two download options and in the
// separate Offline value.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserOptionsTest,
    testing::Values(
        OptionsCase{"Defaults", [](TSaverSetting&) {},
                    {D::DonloadInSilentMode, D::DownloadImages, D::DownloadBGSounds, D::DownloadVideos},
                    {U::DontUseScrollBars, U::DontUse3DBorders}, false},
        OptionsCase{"EverythingOff",
                    [](TSaverSetting& s) {
                        s.WebImage = s.WebSound = s.WebVideo = s.WebScript = s.WebActiveX = false;
                        s.WebHideScrollBar = s.WebFlatBorder = false;
                    },
                    {D::DonloadInSilentMode, D::DontExecuteScripts, D::DontExecuteJava, D::DontExecuteActiveX,
                     D::DontDownloadActiveX},
                    {}, false},
        OptionsCase{"Offline", [](TSaverSetting& s) { s.WebOffline = true; },
                    {D::DonloadInSilentMode, D::DownloadImages, D::DownloadBGSounds, D::DownloadVideos,
                     D::ForceOfflineMode, D::WorkOffline},
                    {U::DontUseScrollBars, U::DontUse3DBorders}, true}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.Name; });

TEST_F(WebFullscreenFormTest, EveryStepOverridesWhatTheBrowserHadBefore)
{
    FakeBrowser browser("b", Log);
    // The browser starts with values that contradict the settings, so the test fails if options
    // are only added and stale ones are never taken out.
    browser.Current.Download = {D::DontExecuteScripts, D::ForceOfflineMode};
    browser.Current.Offline = true;
    Process.Setting.WebScript = true;
    ApplyBrowserOptions(browser, Process.Setting);
    EXPECT_FALSE(browser.Current.Download.count(D::DontExecuteScripts));
    EXPECT_FALSE(browser.Current.Download.count(D::ForceOfflineMode));
    EXPECT_FALSE(browser.Current.Offline);
}

TEST_F(WebFullscreenFormTest, SaverRunningAndCursorFollowEndingAndPreview)
{
    Make();
    // Each row holds ending, touchCursor, the parent window handle and the expected log. The saver
    // counts as running only when it is not ending and has no parent: with handle 1234 the third
    // value alone turns "saver running" into "saver ended". With touchCursor false the cursor is
    // left alone.
    const std::vector<std::tuple<bool, bool, int32_t, CallLog>> cases{
        {false, true, 0, {"saver running", "cursor hidden"}},
        {false, false, 0, {"saver running"}},
        {true, true, 0, {"saver ended", "cursor shown"}},
        {false, true, 1234, {"saver ended", "cursor shown"}},
    };
    for (const auto& [ending, touchCursor, parent, expected] : cases) {
        // One form serves all rows, so entries of the row before must go or the exact comparison
        // would fail.
        Log.clear();
        Process.Start.ParentWindowHandle = parent;
        Form->Closing().SetSaverRunning(ending, touchCursor);
        EXPECT_EQ(Log, expected) << ending << touchCursor << parent;
    }
}

TEST_F(WebFullscreenFormTest, PopupsDialogsAndStatusText)
{
    FakeBrowser& cache = Window.Cache;
    Shown();
    bool cancel = false;
    Form->IE1NewWindow2(cache, cancel);
    EXPECT_TRUE(cancel);
    Process.Setting.WebStopPopup = false;
    // Reset so that the true left by the first call cannot be mistaken for the answer to the
    // second.
    cancel = false;
    Form->IE1NewWindow2(*Window.Main, cancel);
    EXPECT_FALSE(cancel);

    FakeDialog dialog;
    Form->IE1ShowDialog(*Window.Main, dialog);
    EXPECT_TRUE(dialog.Closed);

    // Text from either browser reaches the same status line, with one space put in front: "Title"
    // becomes " Title".
    Form->IE1StatusTextChange(*Window.Main, "http://link/");
    EXPECT_EQ(Window.StatusText, " http://link/");
    Form->IE1StatusTextChange(cache, "Title");
    EXPECT_EQ(Window.StatusText, " Title");
}

} // namespace
