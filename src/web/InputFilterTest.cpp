/*
 * Sends made-up input events through the window's filter and checks which of them end the saver,
 * which are kept from the page, and how the allowance of mouse moves runs out and refills. A test
 * puts its settings in Process.Setting, makes and shows the window, moves the clock by setting
 * NowMs, and then looks for "close" in the log. One table covers the settings, the other the grid
 * of refill periods.
 */
#include "web/WebFormFixture.h"

#include "web/ExitConditions.h"

#include <cstdint>
#include <vector>

using namespace websaver;
using namespace websaver::test;

namespace {

InputEvent Key(bool escape = false)
{
    InputEvent event;
    event.Type = InputEvent::Kind::KeyDown;
    event.IsEscape = escape;
    return event;
}

// Buttons are numbered 1 for left, 2 for middle and 3 for right.
InputEvent Button(int button)
{
    InputEvent event;
    event.Type = InputEvent::Kind::ButtonDown;
    event.Button = button;
    return event;
}

// The filter compares this position with the last one it saw, so two equal calls in a row count as
// one move at most.
InputEvent MoveTo(double x, double y)
{
    InputEvent event;
    event.Type = InputEvent::Kind::PointerMotion;
    event.RootX = x;
    event.RootY = y;
    return event;
}

// Twenty-one is the smallest number of moves that can end the saver within one refill period, one
// more than the full allowance of 20.
enum class Input { Key, Escape, Left, Right, Middle, TwentyOneMoves };

struct ExitCase {
    const char* Name;
    ExitConditions Conditions;
    Input Given;
    bool Ends;
};

class ExitConditionTest : public WebFormFixture, public testing::WithParamInterface<ExitCase> {};

// The conditions go in by way of the settings, because the filter works them out from there anew
// for each event.
TEST_P(ExitConditionTest, EndsTheSaverAsTheSettingsSay)
{
    const ExitCase& c = GetParam();
    Process.Setting.MouseMove = c.Conditions.MouseMove;
    Process.Setting.MousePress = c.Conditions.MousePress;
    Process.Setting.KeyboardPress = c.Conditions.KeyboardPress;
    Process.Setting.ShowCursor = c.Conditions.ShowCursor;
    Process.Setting.OnlyEscKeyExit = c.Conditions.OnlyEscKeyExit;
    Shown();
    switch (c.Given) {
    case Input::Key: Window.Filter(Key()); break;
    case Input::Escape: Window.Filter(Key(true)); break;
    case Input::Left: Window.Filter(Button(1)); break;
    case Input::Right: Window.Filter(Button(3)); break;
    case Input::Middle: Window.Filter(Button(2)); break;
    case Input::TwentyOneMoves:
        // Every x from 501 to 521 is a new position, and the clock stands still, so nothing
        // refills. Where moves count, twenty use up the allowance and the last finds it at 0.
        for (int move = 1; move <= 21; ++move)
            Window.Filter(MoveTo(500 + move, 400));
        break;
    }
    // Closing has to show both in the log and in the window's visibility; a case that does not end
    // must show neither.
    EXPECT_EQ(LogHas("close"), c.Ends);
    EXPECT_EQ(Window.Visible, !c.Ends);
}

// MouseMove, MousePress, KeyboardPress, ShowCursor, OnlyEscKeyExit
constexpr ExitConditions Defaults{false, true, true, false, false};
// Differs from the defaults in MouseMove alone, so the pair shows what that setting does.
constexpr ExitConditions MoveOn{true, true, true, false, false};
// With every way out switched off, a key still ends the saver.
constexpr ExitConditions NoneSet{false, false, false, false, false};
// Here the mouse can end the saver, so KeyboardPress being off is obeyed and a key does nothing.
constexpr ExitConditions KeysOff{true, true, false, false, false};
// ShowCursor outweighs the rest: clicks and moves no longer end the saver although both are
// switched on, and any key does although KeyboardPress is off.
constexpr ExitConditions Cursor{true, true, false, true, false};
// OnlyEscKeyExit switches off the mouse as well as the other keys, whatever their own settings
// say.
constexpr ExitConditions EscOnly{true, true, true, false, true};
// With both set, OnlyEscKeyExit wins over the any-key rule that ShowCursor brings.
constexpr ExitConditions EscOnlyCursor{true, true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Table, ExitConditionTest,
    testing::Values(ExitCase{"DefaultsKey", Defaults, Input::Key, true},
                    ExitCase{"DefaultsLeft", Defaults, Input::Left, true},
                    ExitCase{"DefaultsRight", Defaults, Input::Right, true},
                    ExitCase{"DefaultsMiddle", Defaults, Input::Middle, false},
                    ExitCase{"DefaultsMoves", Defaults, Input::TwentyOneMoves, false},
                    ExitCase{"MoveOnMoves", MoveOn, Input::TwentyOneMoves, true},
                    ExitCase{"NoneSetKeyStillEnds", NoneSet, Input::Key, true},
                    ExitCase{"NoneSetClick", NoneSet, Input::Left, false},
                    ExitCase{"NoneSetMoves", NoneSet, Input::TwentyOneMoves, false},
                    ExitCase{"KeysOffKey", KeysOff, Input::Key, false},
                    ExitCase{"KeysOffClick", KeysOff, Input::Left, true},
                    ExitCase{"CursorAnyKey", Cursor, Input::Key, true},
                    ExitCase{"CursorClickGoesToPage", Cursor, Input::Left, false},
                    ExitCase{"CursorMoves", Cursor, Input::TwentyOneMoves, false},
                    ExitCase{"EscOnlyEscape", EscOnly, Input::Escape, true},
                    ExitCase{"EscOnlyOtherKey", EscOnly, Input::Key, false},
                    ExitCase{"EscOnlyClick", EscOnly, Input::Right, false},
                    ExitCase{"EscOnlyMoves", EscOnly, Input::TwentyOneMoves, false},
                    ExitCase{"EscOnlyWithCursorEscape", EscOnlyCursor, Input::Escape, true},
                    ExitCase{"EscOnlyWithCursorKey", EscOnlyCursor, Input::Key, false}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.Name; });

class InputFilterTest : public WebFormFixture {};

TEST_F(InputFilterTest, TwentyMovesBetweenRefillsAreToleratedTheTwentyFirstEnds)
{
    Process.Setting.MouseMove = true;
    Shown();
    for (int move = 1; move <= 20; ++move)
        Window.Filter(MoveTo(move, 0));
    EXPECT_FALSE(LogHas("close"));
    // Lands exactly on the first grid point, which already belongs to the new period; the next
    // move refills the allowance before it is counted.
    NowMs += 3000;
    for (int move = 1; move <= 20; ++move)
        Window.Filter(MoveTo(100 + move, 0));
    EXPECT_FALSE(LogHas("close"));
    Window.Filter(MoveTo(999, 0));
    EXPECT_TRUE(LogHas("close"));
    EXPECT_EQ(State.Exit.MouseMoveAllowance, 20) << "closing refills the allowance";
}

// Moves in bursts, each burst at its time after the window was made.
struct Burst {
    // Counted from StartMs, not from the burst before, so the bursts have to be in rising order.
    int64_t AtMs;
    int Moves;
};

struct AllowanceCase {
    const char* Name;
    std::vector<Burst> Bursts;
    bool Ends;
};

class AllowanceGridTest : public WebFormFixture, public testing::WithParamInterface<AllowanceCase> {};

TEST_P(AllowanceGridTest, TheAllowanceIsFullAgainEveryThreeSecondsFromTheWindowsCreation)
{
    Process.Setting.MouseMove = true;
    Shown();
    // Runs on across the bursts, so no burst begins at the position where the last one ended.
    int x = 0;
    for (const Burst& burst : GetParam().Bursts) {
        NowMs = StartMs + burst.AtMs;
        for (int move = 0; move < burst.Moves; ++move)
            Window.Filter(MoveTo(++x, 0));
    }
    EXPECT_EQ(LogHas("close"), GetParam().Ends);
}

// A move at 3500 sets the next refill to 6000, not 6500, so eleven moves at 6000 find a full
// allowance. After a move at 9500 two further grid points have passed: 3000 + (6500 / 3000 + 1) *
// 3000 = 12000. One move at 11999 therefore still meets the used-up allowance, and one at 12000 a
// full one.
INSTANTIATE_TEST_SUITE_P(
    Table, AllowanceGridTest,
    testing::Values(AllowanceCase{"TwentyOneWithinOnePeriodEnd", {{0, 10}, {2999, 11}}, true},
                    AllowanceCase{"TwentyOneAcrossAGridPointDoNot", {{2999, 10}, {3000, 11}}, false},
                    AllowanceCase{"TheGridDoesNotFollowTheMoves", {{3500, 10}, {6000, 11}}, false},
                    AllowanceCase{"ALaterPeriodEndsLikeTheFirst", {{3500, 10}, {5999, 11}}, true},
                    AllowanceCase{"SeveralGridPointsPassedRefillOnce", {{100, 20}, {9500, 20}}, false},
                    AllowanceCase{"AfterSeveralTheNextPeriodEndsOnTime", {{100, 20}, {9500, 20}, {11999, 1}}, true},
                    AllowanceCase{"AfterSeveralTheNextGridPointRefills", {{100, 20}, {9500, 20}, {12000, 20}}, false}),
    [](const testing::TestParamInfo<AllowanceCase>& info) { return info.param.Name; });

// The twenty moves at 2000 ms use up the allowance, and the grid point at 3000 restores it. A grid
// begun at the showing would refill only at 5000, and the last move would close the window.
TEST_F(InputFilterTest, TheGridStartsWhenTheWindowIsMadeNotWhenItIsShown)
{
    Process.Setting.MouseMove = true;
    Make();
    NowMs += 2000;
    Form->FormShow();
    for (int move = 1; move <= 20; ++move)
        Window.Filter(MoveTo(move, 0));
    NowMs += 1000;
    Window.Filter(MoveTo(999, 0));
    EXPECT_FALSE(LogHas("close")) << "refilled three seconds after the window was made";
}

TEST_F(InputFilterTest, MotionWithoutAChangeOfPositionIsNotAMove)
{
    Process.Setting.MouseMove = true;
    Shown();
    // The pointer rests where it was when the window was shown, while pages
    // load and windows map.
    for (int event = 0; event < 100; ++event)
        Window.Filter(MoveTo(500, 400));
    // Still 20 because even the first event repeats a position the filter already knew from the
    // showing.
    EXPECT_EQ(State.Exit.MouseMoveAllowance, 20);
    EXPECT_FALSE(LogHas("close"));
    Window.Filter(MoveTo(501, 400));
    EXPECT_EQ(State.Exit.MouseMoveAllowance, 19);
}

TEST_F(InputFilterTest, ButtonsThatEndTheSaverAreKeptFromThePage)
{
    Shown();
    EXPECT_FALSE(Window.Filter(Button(2)));
    // A key is passed on even when it ends the saver; only a button that ends it is kept back.
    EXPECT_FALSE(Window.Filter(Key()));
    // Takes effect without showing the window again, since the filter reads the settings at each
    // event.
    Process.Setting.MousePress = false;
    // The key has closed the window, and a hidden window lets everything through. Without this
    // line the next check would pass whatever MousePress says.
    Window.Visible = true;
    EXPECT_FALSE(Window.Filter(Button(1)));
    Process.Setting.MousePress = true;
    EXPECT_TRUE(Window.Filter(Button(1)));
}

TEST_F(InputFilterTest, ScreensaverRequestsAreSwallowedAndHiddenWindowIgnoresInput)
{
    Shown();
    InputEvent request;
    request.Type = InputEvent::Kind::ScreenSaveRequest;
    EXPECT_TRUE(Window.Filter(request));
    InputEvent other;
    EXPECT_FALSE(Window.Filter(other));

    // Visibility is checked before the kind of event, so the request swallowed above now passes
    // and a key closes nothing.
    Window.Visible = false;
    EXPECT_FALSE(Window.Filter(request));
    Window.Filter(Key());
    EXPECT_FALSE(LogHas("close"));
}

} // namespace
