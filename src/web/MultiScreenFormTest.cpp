/*
 * Checks the monitor covers in two ways. Most tests drive MultiScreenCovers directly, on fake
 * windows and timers that sign in when they are made and out when they are destroyed, so a test
 * can compare what is alive with the monitor list it set. The tests at the end go through the web
 * form instead and read from its log how it places its own window and when it calls on the covers.
 * Call order is checked by comparing whole logs.
 */
#include "web/MultiScreenForm.h"
#include "web/WebFormFixture.h"

using namespace websaver;
using namespace websaver::test;

namespace {

std::string Area(const MonitorRect& r)
{
    return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

// Cover windows that log what is done to them, and a register of the ones
// alive, so that a test sees which monitors are covered right now.
struct CoverRegister {
    CallLog& Log;
    // Counts the windows ever made and also gives the next one its number, so it does not drop
    // when a cover is freed.
    int Made = 0;
    std::map<int, MonitorRect> Alive;
    // An entry appears with a cover's first copy, so an empty map means that nothing was copied.
    std::map<int, int> Copies;

    std::vector<std::string> CoveredAreas() const
    {
        std::vector<std::string> areas;
        for (const auto& [number, area] : Alive)
            areas.push_back(Area(area));
        // Sorted as text, so expected lists must be in text order too: "1280,0" comes before
        // "800,0".
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

class FakeCoverWindow final : public CoverWindow {
public:
    // Until it is placed a cover counts as alive with a zero area, so one that was never placed
    // would show up as "0,0 0x0".
    FakeCoverWindow(CoverRegister& covers) : Covers(covers), Number(covers.Made++) { Covers.Alive[Number] = {}; }
    ~FakeCoverWindow() override
    {
        Covers.Alive.erase(Number);
        Say("freed");
    }
    void PlaceAt(const MonitorRect& area) override
    {
        Covers.Alive[Number] = area;
        Say("place " + Area(area));
    }
    void Show() override { Say("shown"); }
    void MakeTopmost() override { Say("topmost"); }
    void StretchCopyFromSource() override { ++Covers.Copies[Number]; }

private:
    void Say(const std::string& what) { Covers.Log.push_back("cover" + std::to_string(Number) + " " + what); }
    CoverRegister& Covers;
    int Number;
};

class FakeCoverWindowFactory final : public CoverWindowFactory {
public:
    explicit FakeCoverWindowFactory(CoverRegister& covers) : Covers(covers) {}
    std::unique_ptr<CoverWindow> CreateCoverWindow() override { return std::make_unique<FakeCoverWindow>(Covers); }
    CoverRegister& Covers;
};

// Timers that know which of them are still alive: covers come and go with
// their copy timers.
class LiveTimers final : public TimerFactory {
public:
    class LiveTimer final : public Timer {
    public:
        LiveTimer(LiveTimers& owner, bool enabled, std::function<void()> onTick)
            : Owner(owner), IsEnabled(enabled), OnTick(std::move(onTick))
        {
            // The owner keeps the bare address, which stays valid because the timer is held by
            // pointer and takes itself off the list when destroyed.
            Owner.Alive.push_back(this);
        }
        ~LiveTimer() override { std::erase(Owner.Alive, this); }
        void SetEnabled(bool enabled) override { IsEnabled = enabled; }
        bool Enabled() const override { return IsEnabled; }
        void StartAtOnce() override { ADD_FAILURE() << "a cover's copy timer starts with a period"; }
        void Postpone(int) override { ADD_FAILURE() << "a cover's copy timer never sleeps"; }
        // A disabled timer does nothing here. OnTick is open to the tests for calling the handler
        // regardless.
        void Fire()
        {
            if (IsEnabled)
                OnTick();
        }

        LiveTimers& Owner;
        bool IsEnabled;
        std::function<void()> OnTick;
    };

    std::unique_ptr<Timer> CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick) override
    {
        // Checked for each timer made: 25 ms between copies is 40 copies a second.
        EXPECT_EQ(intervalMs, 25);
        return std::make_unique<LiveTimer>(*this, enabled, std::move(onTick));
    }

    std::vector<LiveTimer*> Alive;
};

// The three monitors lie edge to edge: 0 + 1280 is where the second starts, and 1280 + 1024 = 2304
// is where the third does. Touching edges do not count as overlap.
const MonitorRect Primary{0, 0, 1280, 1024};
const MonitorRect Second{1280, 0, 1024, 768};
const MonitorRect Third{2304, 0, 800, 600};

class MultiScreenFormTest : public testing::Test {
protected:
    MultiScreenCovers& Covers()
    {
        // Made on first use and then kept, so repeated calls in one test act on the same covers.
        if (!Made)
            Made = std::make_unique<MultiScreenCovers>(MultiScreenServices{Setting, Desk, Timers, Windows});
        return *Made;
    }
    CallLog Log;
    TSaverSetting Setting;
    FakeDesktop Desk{Log};
    LiveTimers Timers;
    CoverRegister Registered{Log, 0, {}, {}};
    FakeCoverWindowFactory Windows{Registered};
    // Declared last, so it is destroyed first: the covers still write to the log, the register and
    // the timer list while they go.
    std::unique_ptr<MultiScreenCovers> Made;
};

struct CoveredCase {
    const char* Name;
    std::vector<MonitorRect> Monitors;
    std::vector<std::string> Covered;
};

class CoveredMonitorsTest : public MultiScreenFormTest, public testing::WithParamInterface<CoveredCase> {};

TEST_P(CoveredMonitorsTest, CoversEveryMonitorButTheWebWindows)
{
    Desk.MonitorList = GetParam().Monitors;
    Covers().CreateMonitorCovers();
    EXPECT_EQ(Registered.CoveredAreas(), GetParam().Covered);
}

// The overlapping monitor starts at x 640, inside the primary one's 0 to 1280, and gets no cover.
// The one below starts at y 1024, exactly where the primary one ends, and gets one. An empty list
// has no primary monitor to compare with and yields no covers.
INSTANTIATE_TEST_SUITE_P(
    Table, CoveredMonitorsTest,
    testing::Values(CoveredCase{"NoMonitors", {}, {}}, CoveredCase{"OneMonitor", {Primary}, {}},
                    CoveredCase{"TwoMonitors", {Primary, Second}, {"1280,0 1024x768"}},
                    CoveredCase{"ThreeMonitors", {Primary, Second, Third}, {"1280,0 1024x768", "2304,0 800x600"}},
                    // The primary monitor, which holds the web window, need
                    // not be the leftmost one.
                    CoveredCase{"PrimaryOnTheRight", {{1024, 0, 1280, 1024}, {0, 0, 1024, 768}}, {"0,0 1024x768"}},
                    // A monitor that mirrors the web window's shows the page
                    // itself; a cover there would hide it.
                    CoveredCase{"MirroredMonitor", {Primary, {0, 0, 1280, 1024}, Third}, {"2304,0 800x600"}},
                    CoveredCase{"OverlappingMonitor", {Primary, {640, 0, 1280, 1024}}, {}},
                    CoveredCase{"MonitorBelow", {Primary, {0, 1024, 1280, 1024}}, {"0,1024 1280x1024"}}),
    [](const testing::TestParamInfo<CoveredCase>& info) { return info.param.Name; });

TEST_F(MultiScreenFormTest, EachCoverIsPlacedBeforeItIsShownThenRaised)
{
    Desk.MonitorList = {Primary, Second, Third};
    Covers().CreateMonitorCovers();
    // The first cover is finished before the second window is even placed.
    EXPECT_EQ(Log, (CallLog{"cover0 place 1280,0 1024x768", "cover0 shown", "cover0 topmost",
                            "cover1 place 2304,0 800x600", "cover1 shown", "cover1 topmost"}));
}

TEST_F(MultiScreenFormTest, ASecondCreateWhileCoversExistDoesNothing)
{
    Desk.MonitorList = {Primary, Second};
    Covers().CreateMonitorCovers();
    Desk.MonitorList = {Primary, Second, Third};
    // A third monitor is there by now, but creating does nothing as long as one cover exists.
    // Covers for added monitors come from FollowMonitors.
    Covers().CreateMonitorCovers();
    EXPECT_EQ(Registered.Made, 1);
}

TEST_F(MultiScreenFormTest, FreeRemovesEveryCoverInOrderAndAllowsNewOnes)
{
    Desk.MonitorList = {Primary, Second, Third};
    Covers().CreateMonitorCovers();
    Log.clear();
    Covers().FreeMonitorCovers();
    // The covers are reset one by one from the front, which fixes the order in which they go.
    EXPECT_EQ(Log, (CallLog{"cover0 freed", "cover1 freed"}));
    EXPECT_TRUE(Registered.Alive.empty());

    // Freeing leaves an empty list, so covers can be made again, unlike the page windows of
    // MonitorPages, which stay gone.
    Covers().CreateMonitorCovers();
    EXPECT_EQ(Registered.CoveredAreas(), (std::vector<std::string>{"1280,0 1024x768", "2304,0 800x600"}));
    // Destroying the owner without a call to FreeMonitorCovers must release the covers as well.
    Made.reset();
    EXPECT_TRUE(Registered.Alive.empty()) << "covers outlived their owner";
}

TEST_F(MultiScreenFormTest, MirroringCoversCopyTheWebWindowOnEveryTick)
{
    Desk.MonitorList = {Primary, Second, Third};
    Covers().CreateMonitorCovers();
    for (int tick = 0; tick < 3; ++tick)
        for (LiveTimers::LiveTimer* timer : Timers.Alive)
            timer->Fire();
    // Two covers with a timer each and three ticks give three copies per cover. Mirroring is not
    // switched on here, so the test relies on ImageSameMonitor being on by default.
    EXPECT_EQ(Registered.Copies, (std::map<int, int>{{0, 3}, {1, 3}}));
}

TEST_F(MultiScreenFormTest, BlackCoversNeverCopy)
{
    // Must be set before the covers are made, because the timer's enabled state is taken from it
    // at that moment.
    Setting.ImageSameMonitor = false;
    Desk.MonitorList = {Primary, Second};
    Covers().CreateMonitorCovers();
    LiveTimers::LiveTimer& timer = *Timers.Alive.front();
    EXPECT_FALSE(timer.Enabled());
    // Calls the handler past the disabled timer, to show that the handler checks the setting
    // itself.
    timer.OnTick();
    EXPECT_TRUE(Registered.Copies.empty());
}

struct FollowCase {
    const char* Name;
    std::vector<MonitorRect> Before;
    std::vector<MonitorRect> After;
    std::vector<std::string> Covered;
    int WindowsMade; // over the whole case
};

class FollowMonitorsTest : public MultiScreenFormTest, public testing::WithParamInterface<FollowCase> {};

TEST_P(FollowMonitorsTest, CoversFollowTheMonitors)
{
    const FollowCase& c = GetParam();
    Desk.MonitorList = c.Before;
    Covers().CreateMonitorCovers();
    Desk.MonitorList = c.After;
    Covers().FollowMonitors();
    EXPECT_EQ(Registered.CoveredAreas(), c.Covered);
    // Together with the areas this tells a moved cover from one that was freed and made anew.
    EXPECT_EQ(Registered.Made, c.WindowsMade);
    // A freed cover must take its copy timer with it, and a new one must bring its own.
    EXPECT_EQ(Timers.Alive.size(), c.Covered.size());
    for (LiveTimers::LiveTimer* timer : Timers.Alive)
        EXPECT_TRUE(timer->Enabled());
}

// With the first of two removed, the count stays at the 2 made at the start: one cover is freed
// and the other moves. With one added, 1 made at the start and 1 for the shortfall give 2. A
// resized monitor keeps its window.
INSTANTIATE_TEST_SUITE_P(
    Table, FollowMonitorsTest,
    testing::Values(
        FollowCase{"OneAdded", {Primary, Second}, {Primary, Second, Third}, {"1280,0 1024x768", "2304,0 800x600"}, 2},
        FollowCase{"FirstOfTwoRemoved", {Primary, Second, Third}, {Primary, Third}, {"2304,0 800x600"}, 2},
        FollowCase{"AllButThePrimaryRemoved", {Primary, Second, Third}, {Primary}, {}, 2},
        FollowCase{"SecondToOneMonitor", {Primary}, {Primary, Second}, {"1280,0 1024x768"}, 1},
        FollowCase{"Resized", {Primary, Second}, {Primary, {1280, 0, 800, 600}}, {"1280,0 800x600"}, 1},
        FollowCase{"Unchanged", {Primary, Second}, {Primary, Second}, {"1280,0 1024x768"}, 1}),
    [](const testing::TestParamInfo<FollowCase>& info) { return info.param.Name; });

TEST_F(MultiScreenFormTest, SurplusCoversGoAndTheOthersMove)
{
    Desk.MonitorList = {Primary, Second, Third};
    Covers().CreateMonitorCovers();
    Desk.MonitorList = {Primary, Third};
    Log.clear();
    Covers().FollowMonitors();
    // The surplus is taken from the end, so cover1 goes although its monitor is still there, and
    // cover0 moves over from the monitor that was removed.
    EXPECT_EQ(Log, (CallLog{"cover1 freed", "cover0 place 2304,0 800x600"}));
}

// The web window follows the monitors too, and hands the covers on.
class MonitorsChangedTest : public WebFormFixture {};

TEST_F(MonitorsChangedTest, TheWindowStaysOnThePrimaryMonitorAndTheCoversFollow)
{
    Desk.MonitorList = {Primary};
    Shown();
    Desk.MonitorList = {Primary, Second};
    Form->MonitorsChanged();
    // The whole log is compared, so Shown() has to leave it empty. With a single monitor at the
    // start no covers were asked for; the change still goes to them as a follow, not a create.
    EXPECT_EQ(Log, (CallLog{"maximize", "follow monitors"}));
}

TEST_F(MonitorsChangedTest, ASpreadWindowSpansTheMonitorsItNowHas)
{
    Process.Setting.WebSameMonitor = false;
    Desk.MonitorList = {Primary, Second};
    Shown();
    Desk.MonitorList = {Primary, Second, Third};
    Form->MonitorsChanged();
    // The width is the sum 1280 + 1024 + 800 = 3104, and the height is that of the first monitor.
    // The covers are not called on when the window is spread.
    EXPECT_EQ(Log, (CallLog{"place 0,0 3104x1024"}));
}

TEST_F(MonitorsChangedTest, NothingMovesOnceTheWindowIsClosed)
{
    Desk.MonitorList = {Primary, Second};
    Shown();
    Form->FormClose();
    // Cleared after the close, so that whatever closing logged does not count.
    Log.clear();
    Form->MonitorsChanged();
    EXPECT_TRUE(Log.empty());
}

// The covers get the blank cursor with the saver's other windows, so they
// must be there when it is hidden.
TEST_F(MonitorsChangedTest, ShowingMakesTheCoversBeforeTheCursorIsHidden)
{
    Desk.MonitorList = {Primary, Second};
    // Shown through Make() and not Shown(), because the entries logged while showing are what this
    // test reads.
    Make().FormShow();
    const auto covers = std::find(Log.begin(), Log.end(), "create covers");
    const auto cursor = std::find(Log.begin(), Log.end(), "cursor hidden");
    ASSERT_NE(covers, Log.end());
    // Without this check a missing cursor entry would be the end of the log, and the comparison
    // below would pass.
    ASSERT_NE(cursor, Log.end());
    EXPECT_LT(covers, cursor);
}

} // namespace
