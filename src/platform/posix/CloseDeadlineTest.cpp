/*
 * Forks a child that starts a deadline and then hangs, and checks from outside how it ended and
 * what it left on disk; the deadline ends the whole process, so it cannot run in the test's own.
 * The cases vary what the child's standard error is and whether its clean-up was reported done.
 * The parent waits for the child first and only then looks at the folders and the pipe.
 */
#include "platform/posix/CloseDeadline.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace websaver::platform;
using websaver::test::Snapshot;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// What standard error is for the process whose close hangs.
enum class StandardError { Read, Full, ReaderGone };

struct DeadlineCase {
    const char* Name;
    StandardError Error;
    bool FinishedFirst; // main's clean-up was done before the deadline passed
    int ExitCode;
    bool Emptied;
};

class CloseDeadlineTest : public testing::TestWithParam<DeadlineCase> {};

// A pipe for standard error; a full one is filled to the brim while its
// write end is briefly non-blocking.
std::pair<int, int> ErrorPipe(StandardError kind)
{
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    if (kind == StandardError::Full) {
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, 'x');
        // The loop ends with the first write that would have to wait. Blocking mode is then
        // restored, so that the child inherits a pipe on which a plain write hangs.
        while (::write(ends[1], chunk.data(), chunk.size()) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, 0);
    }
    // Closed before the fork, so that no process holds a read end and a write fails at once. The
    // -1 keeps the test from closing it again.
    if (kind == StandardError::ReaderGone) {
        ::close(ends[0]);
        ends[0] = -1;
    }
    return {ends[0], ends[1]};
}

// Waits for the child with a generous bound; a child that never ends is
// killed and reported as -1.
int ExitCodeOf(pid_t child)
{
    int status = 0;
    // Up to 600 waits of 50 ms, about 30 seconds. An end by signal counts as 128 plus its number,
    // so it cannot pass for the 0 or 1 the cases expect.
    for (int waited = 0; waited < 600; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

TEST_P(CloseDeadlineTest, EndsTheProcessWhateverHangs)
{
    const DeadlineCase& test = GetParam();
    TempFolder root;
    root.Write("work/item.htm", "unpacked");
    root.Write("work/tmp/part", "unpacked");
    root.Write("work/site/css/deep/site.css", "unpacked");
    root.Write("outside/page.html", "kept");
    fs::create_symlink(root.Path() + "outside/page.html", root.Path() + "work/link");
    fs::create_directory_symlink(root.Path() + "outside", root.Path() + "work/site/css/linked");
    fs::create_directory(root.Path() + "fallback");
    const auto [reader, writer] = ErrorPipe(test.Error);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(writer, STDERR_FILENO);
        CloseDeadline deadline(std::chrono::milliseconds(100));
        // "work/" is both pruned and emptied: its subfolder "site" goes with all it holds, while
        // "tmp" is listed for emptying and so loses its files but stays.
        deadline.Start({root.Path() + "work/"}, {root.Path() + "work/", root.Path() + "work/tmp/"},
                       {root.Path() + "fallback"});
        if (test.FinishedFirst)
            deadline.Finish(0);
        for (;;)
            ::pause(); // a close step that never returns
    }
    ::close(writer);
    EXPECT_EQ(ExitCodeOf(child), test.ExitCode);

    const auto left = Snapshot(root.Path());
    EXPECT_EQ(left.contains("work/item.htm"), !test.Emptied);
    EXPECT_EQ(left.contains("work/link"), !test.Emptied);
    EXPECT_EQ(left.contains("fallback"), !test.Emptied);
    EXPECT_EQ(left.contains("work/tmp/part"), !test.Emptied);
    EXPECT_EQ(left.contains("work/site"), !test.Emptied);
    // A folder that is emptied itself stays, and no link is followed.
    EXPECT_TRUE(left.contains("work/tmp"));
    EXPECT_EQ(left.at("outside/page.html"), "kept");
    if (test.Error == StandardError::Read) {
        char told[256] = {};
        // The message outlives the child in the pipe's buffer. The last byte of `told` is kept out
        // of the read, so the text stays terminated.
        ASSERT_GT(::read(reader, told, sizeof told - 1), 0);
        EXPECT_STREQ(told, "websaver: the saver did not end within 100 ms of closing; ending it now\n");
    }
    if (reader >= 0)
        ::close(reader);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseDeadlineTest,
    testing::Values(DeadlineCase{"HangingCloseIsCutShort", StandardError::Read, false, 1, true},
                    DeadlineCase{"StandardErrorNobodyReads", StandardError::Full, false, 1, true},
                    DeadlineCase{"StandardErrorClosed", StandardError::ReaderGone, false, 1, true},
                    DeadlineCase{"HangAfterTheCleanUpEndsCleanly", StandardError::Read, true, 0, false}),
    [](const testing::TestParamInfo<DeadlineCase>& info) { return info.param.Name; });

} // namespace
