/*
 * Tests the process search and memory reading on real forked processes. NamedProcesses starts a
 * child and a grandchild that hold a known amount of memory, and returns once both have reported
 * over a pipe, so the measurements do not race with their start. The second test runs the meter in
 * a forked child whose address space is limited, which keeps the limit away from the test program.
 */
#include "platform/posix/PageProcessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace websaver::platform {
namespace {

constexpr const char* Name = "wsv-meter-test";
// 32 << 20 is 33554432 bytes, or 32768 kB for each holder.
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
            // The inner fork makes the grandchild; its parent carries on below and becomes a
            // holder too.
            if (::fork() == 0)
                BecomeHolder(ready[1]);
            BecomeHolder(ready[1]);
        }
        ::close(ready[1]);
        char byte;
        // One byte arrives from each holder. If one dies early, the read returns 0 once all write
        // ends are closed, and the loop ends instead of hanging.
        for (int holders = 0; holders < 2 && ::read(ready[0], &byte, 1) == 1; ++holders) {
        }
        ::close(ready[0]);
    }
    ~NamedProcesses()
    {
        // The list is complete before the first kill, which matters because a grandchild whose
        // parent has died no longer lies below this process.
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
    // 2 * 33554432 / 1024 is 65536 kB; the processes' other memory comes on top, hence at least.
    EXPECT_GE(ResidentKbOf(found), static_cast<long>(2 * HeldBytes / 1024));

    EXPECT_TRUE(ProcessesBelow(::getpid(), "no-such-process").empty());
    EXPECT_TRUE(ProcessesBelow(processes.Child + 100000000, Name).empty());
    EXPECT_EQ(ResidentKbOf({}), 0);
}

TEST(PageProcessMeterTest, ASearchThatCannotStartIsNotFatal)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for no thread's stack: the search cannot start.
        rlimit old{};
        ::getrlimit(RLIMIT_AS, &old);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // One MiB above what is mapped now, less than a usual default thread stack needs.
        const rlimit tight{static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + (1 << 20)), old.rlim_max};
        ::setrlimit(RLIMIT_AS, &tight);
        {
            PageProcessMeter meter;
            meter.FindInBackground();
            ::setrlimit(RLIMIT_AS, &old);
            // With the limit lifted this can start a search, provided the failed call cleared
            // Busy.
            meter.FindInBackground();
        } // joins the search, which _exit would leave running
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exception escaping the meter would abort the child and show up here as a signal.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace websaver::platform
