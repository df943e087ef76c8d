// Background work beside the GLib main loop: the loop keeps dispatching while
// the work runs, and what the work throws reaches the caller.

#include "platform/glib/BackgroundWorkGLib.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace websaver::platform {
namespace {

using namespace std::chrono_literals;

gboolean Release(gpointer data)
{
    static_cast<std::promise<void>*>(data)->set_value();
    return G_SOURCE_REMOVE;
}

TEST(GLibBackgroundWorkTest, TheLoopRunsWhileTheWorkRunsAndTheWorkEndsFirst)
{
    // The work can end only once the loop has run a source of its own; a
    // wait that blocked the loop would leave it waiting out its deadline.
    std::promise<void> released;
    g_idle_add(&Release, &released);
    bool loopRanInTime = false;
    GLibBackgroundWork background;
    background.RunWhileLoopRuns(
        [&] { loopRanInTime = released.get_future().wait_for(20s) == std::future_status::ready; });
    EXPECT_TRUE(loopRanInTime);
}

TEST(GLibBackgroundWorkTest, AnErrorOfTheWorkIsThrownToTheCaller)
{
    GLibBackgroundWork background;
    EXPECT_THROW(background.RunWhileLoopRuns([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
}

} // namespace
} // namespace websaver::platform
