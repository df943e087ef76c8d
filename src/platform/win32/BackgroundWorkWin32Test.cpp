// Background work beside the Windows message loop: the loop keeps
// dispatching, through the filter, while the work runs; the end of the loop
// asked for meanwhile is kept; what the work throws reaches the caller.

#include "platform/win32/BackgroundWorkWin32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace websaver::platform {
namespace {

using namespace std::chrono_literals;

constexpr UINT Knock = WM_APP + 7;

// Windows gives a thread its message queue at its first call into the
// window system; the worker may post before the loop's first wait.
DWORD ThreadWithQueue()
{
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    return GetCurrentThreadId();
}

// Waits, on the worker thread, until the loop has dispatched what it was
// sent; a wait that blocked the loop would wait out its deadline.
bool WaitFor(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return flag;
}

TEST(BackgroundWorkWin32Test, TheLoopDispatchesThroughTheFilterWhileTheWorkRuns)
{
    std::atomic<bool> filtered = false;
    BackgroundWorkWin32 background;
    background.SetMessageFilter([&filtered](const MSG& message) {
        if (message.message == Knock)
            filtered = true;
        return message.message == Knock;
    });
    const DWORD thread = ThreadWithQueue();
    bool seenInTime = false;
    background.RunWhileLoopRuns([&] {
        PostThreadMessageW(thread, Knock, 0, 0);
        seenInTime = WaitFor(filtered);
    });
    EXPECT_TRUE(seenInTime);
}

TEST(BackgroundWorkWin32Test, AnEndOfTheLoopAskedForMeanwhileIsKeptForTheMainLoop)
{
    BackgroundWorkWin32 background;
    std::atomic<bool> knocked = false;
    background.SetMessageFilter([&knocked](const MSG& message) {
        knocked = knocked || message.message == Knock;
        return true;
    });
    const DWORD thread = ThreadWithQueue();
    background.RunWhileLoopRuns([&] {
        PostThreadMessageW(thread, WM_QUIT, 3, 0);
        PostThreadMessageW(thread, Knock, 0, 0);
        WaitFor(knocked);
    });
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
}

TEST(BackgroundWorkWin32Test, AnErrorOfTheWorkIsThrownToTheCaller)
{
    BackgroundWorkWin32 background;
    EXPECT_THROW(background.RunWhileLoopRuns([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
}

} // namespace
} // namespace websaver::platform
