#include "platform/PageProcessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace websaver::platform {
namespace {

constexpr const char* Name = "wsv-meter-test";
constexpr size_t HeldBytes = 32u << 20;

// A process named `Name` that holds HeldBytes of touched memory, and one
// below it that does the same: the search must find both.
class NamedProcesses {
public:
    NamedProcesses()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        Child = ::fork();
        if (Child == 0) {
            ::close(ready[0]);
            if (::fork() == 0)
                BecomeHolder(ready[1]);
            BecomeHolder(ready[1]);
        }
        ::close(ready[1]);
        char byte;
        for (int holders = 0; holders < 2 && ::read(ready[0], &byte, 1) == 1; ++holders) {
        }
        ::close(ready[0]);
    }
    ~NamedProcesses()
    {
        for (int pid : ProcessesBelow(::getpid(), Name))
            ::kill(pid, SIGKILL);
        ::waitpid(Child, nullptr, 0);
    }
    pid_t Child = -1;

private:
    [[noreturn]] static void BecomeHolder(int ready)
    {
        ::prctl(PR_SET_NAME, Name);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Stored where the compiler cannot see it unused, so the pages are
        // really touched.
        static char* volatile held = nullptr;
        held = new char[HeldBytes];
        std::memset(held, 1, HeldBytes);
        (void)!::write(ready, "x", 1);
        for (;;)
            ::pause();
    }
};

TEST(PageProcessMeterTest, FindsNamedProcessesAtAnyDepthAndReadsTheirMemory)
{
    const NamedProcesses processes;
    const std::vector<int> found = ProcessesBelow(::getpid(), Name);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), processes.Child), found.end());
    EXPECT_GE(ResidentKbOf(found), static_cast<long>(2 * HeldBytes / 1024));

    EXPECT_TRUE(ProcessesBelow(::getpid(), "no-such-process").empty());
    EXPECT_TRUE(ProcessesBelow(processes.Child + 100000000, Name).empty());
    EXPECT_EQ(ResidentKbOf({}), 0);
}

} // namespace
} // namespace websaver::platform
