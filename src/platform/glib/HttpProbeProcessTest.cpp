#include "platform/glib/HttpProbeProcess.h"
#include "platform/glib/ProbeOutcome.h"

#include "TempFolder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace websaver::platform {
namespace {

using namespace std::chrono_literals;
using websaver::test::TempFolder;

struct LineCase {
    const char* Name;
    ProbeOutcome Outcome;
    std::string Line;
};

class ProbeOutcomeLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ProbeOutcomeLineTest, IsWrittenAndReadBackOnOneLine)
{
    EXPECT_EQ(EncodeProbeOutcome(GetParam().Outcome), GetParam().Line);
    EXPECT_EQ(DecodeProbeOutcome(GetParam().Line), GetParam().Outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeOutcomeLineTest,
    testing::Values(LineCase{"Answered", {ProbeOutcome::End::Answered, 403, "", ""}, "answered\t403\n"},
                    LineCase{"Aborted", {ProbeOutcome::End::Aborted, 0, "", ""}, "aborted\n"},
                    LineCase{"Failed", {ProbeOutcome::End::Failed, 0, "Timeout was reached", "after 5001 ms"},
                             "failed\tTimeout was reached\tafter 5001 ms\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.Name; });

TEST(ProbeOutcomeLineTest, TabsAndLineEndsInATextStayOnItsField)
{
    const ProbeOutcome outcome{ProbeOutcome::End::Failed, 0, "a\tkind", "two\nlines\r"};
    EXPECT_EQ(DecodeProbeOutcome(EncodeProbeOutcome(outcome)),
              (ProbeOutcome{ProbeOutcome::End::Failed, 0, "a kind", "two lines "}));
}

TEST(ProbeOutcomeLineTest, AnythingElseTellsNothing)
{
    for (const char* line : {"", "answered\t200", "answered\t0\n", "answered\t1000\n", "answered\t2x\n",
                             "failed\tno second field\n", "aborted now\n", "Segmentation fault\n"})
        EXPECT_EQ(DecodeProbeOutcome(line), std::nullopt) << line;
}

class Recorder final : public HttpProbeEvents {
public:
    void HttpCli1RequestHeaderEnd(int32_t statusCode) override { Header = statusCode; }
    void HttpCli1RequestDone(bool failed) override { Failed = failed; }
    std::optional<int32_t> Header;
    std::optional<bool> Failed;
};

ProbeRequest Request(const std::string& url, std::chrono::milliseconds timeout = 3000ms)
{
    return ProbeRequest{url, "Mozilla/3.0 (compatible)", "*/*", timeout};
}

// Stand-ins for the helper: shell scripts that answer as told.
class FakeHelper {
public:
    explicit FakeHelper(const std::string& body)
        : Path(Folder.Write("websaver-probe", "#!/bin/sh\n" + body + "\n"))
    {
        ::chmod(Path.c_str(), 0700);
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream file(Folder.Path() + name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    TempFolder Folder;
    const std::string Path;
};

// The warnings the probe writes, caught from GLib's log.
std::vector<std::string> Warnings;

GLogWriterOutput CatchWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    if (level & G_LOG_LEVEL_WARNING)
        for (gsize i = 0; i < count; ++i)
            if (g_strcmp0(fields[i].key, "MESSAGE") == 0)
                Warnings.emplace_back(static_cast<const char*>(fields[i].value));
    return G_LOG_WRITER_HANDLED;
}

class HttpProbeProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GLib takes one writer per process.
        static const bool caught = (g_log_set_writer_func(CatchWarnings, nullptr, nullptr), true);
        (void)caught;
        Warnings.clear();
    }
};

TEST_F(HttpProbeProcessTest, TheHelpersAnswerIsTheProbesAndItsArgumentsPassAsTheyAre)
{
    FakeHelper helper("printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"; printf 'answered\\t403\\n'");
    HttpProbeProcess probe(helper.Path);
    Recorder events;
    const std::string url = "http://127.0.0.1:1/a page?$(touch \"" + helper.Folder.Path() + "ran\")";
    probe.Head(Request(url, 1500ms), events);
    EXPECT_EQ(events.Header, 403);
    EXPECT_EQ(events.Failed, false);
    EXPECT_EQ(helper.Read("arguments"), url + "\nMozilla/3.0 (compatible)\n*/*\n1500\n");
    EXPECT_FALSE(g_file_test((helper.Folder.Path() + "ran").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(HttpProbeProcessTest, ASiteThatStaysDownIsWarnedAboutOncePerAddress)
{
    FakeHelper helper("printf 'failed\\tConnection refused\\tafter %s ms\\n' $$");
    HttpProbeProcess probe(helper.Path);
    const std::string down = "http://127.0.0.1:1/", alsoDown = down + "other";
    for (const std::string& address : {down, down, alsoDown, down, alsoDown}) {
        Recorder events;
        probe.Head(Request(address), events);
        EXPECT_EQ(events.Failed, true);
        EXPECT_EQ(events.Header, std::nullopt);
    }
    ASSERT_EQ(Warnings.size(), 2u);
    EXPECT_NE(Warnings[0].find("probe of " + down + " failed: after"), std::string::npos) << Warnings[0];
    EXPECT_NE(Warnings[1].find(alsoDown), std::string::npos) << Warnings[1];
}

struct BrokenHelperCase {
    const char* Name;
    std::optional<std::string> Body; // none: no helper at all
    std::chrono::milliseconds Timeout;
    const char* Warned;
};

class BrokenHelperTest : public HttpProbeProcessTest, public testing::WithParamInterface<BrokenHelperCase> {};

TEST_P(BrokenHelperTest, FailsTheProbeWithAWarningAndLeavesNoProcess)
{
    std::optional<FakeHelper> helper;
    if (GetParam().Body)
        helper.emplace(*GetParam().Body);
    HttpProbeProcess probe(helper ? helper->Path : "/nonexistent/websaver-probe");
    Recorder events;
    probe.Head(Request("http://127.0.0.1:1/", GetParam().Timeout), events);
    EXPECT_EQ(events.Failed, true);
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find(GetParam().Warned), std::string::npos) << Warnings[0];
    // The helper was reaped: this process has no child left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenHelperTest,
    testing::Values(BrokenHelperCase{"Missing", std::nullopt, 3000ms, "cannot be started"},
                    BrokenHelperCase{"EndsWithoutAnAnswer", "exit 3", 3000ms, "ended without an answer"},
                    BrokenHelperCase{"AnswersNonsense", "echo 'Segmentation fault'", 3000ms,
                                     "ended without an answer"},
                    BrokenHelperCase{"OutlivesItsTimeLimit", "exec sleep 60", 100ms, "no answer in time"}),
    [](const testing::TestParamInfo<BrokenHelperCase>& info) { return info.param.Name; });

TEST_F(HttpProbeProcessTest, TheLoopRunsWhileItWaitsAndAnAbortEndsTheHelperAtOnce)
{
    FakeHelper helper("exec sleep 60");
    HttpProbeProcess probe(helper.Path);
    struct Ticking {
        HttpProbeProcess& Probe;
        int Ticks = 0;
    } ticking{probe};
    const guint timer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* state = static_cast<Ticking*>(data);
            if (++state->Ticks == 3)
                state->Probe.Abort();
            return G_SOURCE_CONTINUE;
        },
        &ticking);
    Recorder events;
    const auto started = std::chrono::steady_clock::now();
    probe.Head(Request("http://127.0.0.1:1/", 60s), events);
    const auto waited = std::chrono::steady_clock::now() - started;
    g_source_remove(timer);
    EXPECT_EQ(ticking.Ticks, 3);
    EXPECT_EQ(events.Failed, true);
    EXPECT_TRUE(Warnings.empty()) << "an abort is no failure of the site";
    EXPECT_LT(waited, 30s) << "the abort, not the bound, ended the wait";
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(HttpProbeProcessTest, TheHelperGetsNoDescriptorOfTheSaversButItsStandardOnes)
{
    const int open = ::open("/dev/null", O_RDONLY); // without close-on-exec
    ASSERT_GE(open, 0);
    FakeHelper helper("[ -e /proc/$$/fd/" + std::to_string(open) +
                      " ] && echo leaked > \"$(dirname \"$0\")/seen\"; printf 'answered\\t200\\n'");
    HttpProbeProcess probe(helper.Path);
    Recorder events;
    probe.Head(Request("http://127.0.0.1:1/"), events);
    ::close(open);
    EXPECT_EQ(events.Header, 200);
    EXPECT_EQ(helper.Read("seen"), "");
}

} // namespace
} // namespace websaver::platform
