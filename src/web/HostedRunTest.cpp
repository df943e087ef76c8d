#include "web/WebFormFixture.h"

#include "startup/CommandLine.h"

using namespace websaver;
using namespace websaver::test;

namespace {

// Started by xscreensaver with "-window-id" or "-root": the saver draws into
// the given window, and that window's owner keeps input, cursor and the end.
class HostedRunTest : public WebFormFixture {
protected:
    HostedRunTest()
    {
        UseHostWindow(Process.Start, 0xC00008);
        Process.Setting.WebLastPage = true;
    }
};

TEST_F(HostedRunTest, ShowsWithoutInputFilterServerSaverOrHiddenCursor)
{
    Make().FormShow();
    EXPECT_EQ(Log, (CallLog{"maximize", "topmost", "create browser", "main options", "show main", "music step", "status shown",
                            "saver ended", "cursor shown", "timer100 at once"}));
    EXPECT_FALSE(Window.Filter) << "input must not end a saver that another program ends";
}

TEST_F(HostedRunTest, EndsOnCloseWithoutHandingOffTheLastPage)
{
    Shown();
    PageTimer().Fire();
    ASSERT_FALSE(State.Sequence.CurrentPage.empty());
    Log.clear();
    Window.Close();
    EXPECT_EQ(Log, (CallLog{"close", "hide", "free covers", "saver ended", "cursor shown", "timer100 off",
                            "clear music list", "stop music released"}));
    EXPECT_TRUE(Desk.Launched.empty());
}

} // namespace
