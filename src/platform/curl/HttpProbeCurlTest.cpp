/*
 * Sends real probe requests to a small HTTP server inside the test process and checks what each
 * one comes to. The server needs its own thread because Head keeps the test's thread in the GLib
 * loop until the request ends. A table of cases covers statuses, redirects and failures; the
 * single tests cover the text of the request, an abort in mid-wait and the stability of the
 * failure kind.
 */
#include "platform/curl/HttpProbeCurl.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace websaver::platform {
namespace {

using namespace std::chrono_literals;

// An HTTP server on 127.0.0.1, on a thread of its own: each request gets the
// reply written for its path, or no answer at all for an empty one. It keeps
// the text of every request.
class LoopbackServer {
public:
    // The socket is listening before the constructor returns, so a client can connect at once,
    // even if the thread has not yet reached its first poll.
    explicit LoopbackServer(std::map<std::string, std::string> replies) : Replies(std::move(replies))
    {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, which lets the kernel pick a free one; getsockname then writes the
        // chosen port back into `address`.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(Listener, 16) != 0 ||
            ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback server");
        Port = ntohs(address.sin_port);
        Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        // The thread is joined before the sockets are closed, since Serve still uses Listener and
        // adds to Held until it returns.
        Stopping = true;
        Thread.join();
        for (int held : Held)
            ::close(held);
        ::close(Listener);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port) + path; }
    std::vector<std::string> Requests() const
    {
        // Returns a copy made under the lock, because Serve may be appending on its own thread.
        const std::lock_guard lock(Guard);
        return Seen;
    }

    // A port on which nothing listens.
    static int ClosedPort()
    {
        // The kernel hands out a free port, and the server's destructor closes it again once the
        // return value has been read.
        LoopbackServer gone({});
        return gone.Port;
    }

private:
    void Serve()
    {
        while (!Stopping) {
            // The wait is cut to 20 ms so that Stopping is looked at again even when nobody
            // connects.
            pollfd waiting{Listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers; a HEAD request has no body after it.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable{connection, POLLIN, 0};
                // Two seconds of silence count like a closed connection: `got` is 0 and whatever
                // has arrived so far is recorded.
                const ssize_t got = ::poll(&readable, 1, 2000) > 0 ? ::recv(connection, buffer, sizeof buffer, 0) : 0;
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            {
                const std::lock_guard lock(Guard);
                Seen.push_back(request);
            }
            // For "HEAD /ok HTTP/1.0" the first space is at 4, so the path starts at 5; the next
            // space is at 8, which gives three characters, "/ok".
            const size_t pathStart = request.find(' ') + 1;
            const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
            const std::string reply = Replies.contains(path) ? Replies.at(path) : "";
            // The connection is kept open instead of closed, because a close would end the
            // client's wait at once. This also holds for a path that is not in the map.
            if (reply.empty()) {
                Held.push_back(connection);
                continue;
            }
            // One send may take only part of a long reply, such as the 300,000-character header.
            // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a
            // SIGPIPE that would kill the test.
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t wrote = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += static_cast<size_t>(wrote);
            }
            ::close(connection);
        }
    }

    std::map<std::string, std::string> Replies;
    int Listener = -1;
    int Port = 0;
    std::atomic<bool> Stopping{false};
    // Only the server thread touches this until it is joined, so it needs no lock; Guard covers
    // Seen alone.
    std::vector<int> Held;
    mutable std::mutex Guard;
    std::vector<std::string> Seen;
    std::thread Thread;
};

// `headers` holds whole lines, each with its own line end, since the last line end added here is
// the blank line that closes the header block.
std::string Status(const std::string& line, const std::string& headers = "")
{
    return "HTTP/1.0 " + line + "\r\nContent-Type: text/html\r\n" + headers + "\r\n";
}

// The status a request came to; none when it did not end answered.
std::optional<int32_t> AnsweredStatus(const ProbeOutcome& outcome)
{
    if (outcome.Ending != ProbeOutcome::End::Answered)
        return std::nullopt;
    return outcome.Status;
}

ProbeRequest Request(const std::string& url, std::chrono::milliseconds timeout = 3000ms)
{
    return ProbeRequest{url, "Mozilla/3.0 (compatible)", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*",
                        timeout};
}

struct OutcomeCase {
    const char* Name;
    std::string Path; // on the server; a full address when it starts with "http"
    std::optional<int32_t> Status; // nullopt: the request fails
};

class HttpProbeOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(HttpProbeOutcomeTest, AnswersWithTheStatusOrFailsWithinTheBound)
{
    // "/hang" is left out on purpose: a path without a reply is never answered, so that case runs
    // into the 1500 ms limit.
    LoopbackServer server({
        {"/ok", Status("200 OK")},
        {"/forbidden", Status("403 Forbidden")},
        {"/missing", Status("404 Not Found")},
        {"/error", Status("500 Internal Server Error")},
        {"/moved", Status("302 Found", "Location: /ok\r\n")},
        {"/loop", Status("302 Found", "Location: /loop\r\n")},
        {"/offsite", Status("302 Found", "Location: file:///etc/passwd\r\n")},
        {"/huge", Status("200 OK", "X-Padding: " + std::string(300000, 'a') + "\r\n")},
        {"/garbage", "this is no HTTP answer\r\n\r\n"},
    });
    const std::string path = GetParam().Path;
    const std::string url = path.starts_with("http") ? path : server.Url(path);
    HttpProbeCurl probe;
    const ProbeOutcome outcome = probe.Head(Request(url, 1500ms));
    EXPECT_EQ(AnsweredStatus(outcome), GetParam().Status);
    if (!GetParam().Status) {
        // A failure must not be mistaken for an abort, which also carries no status.
        EXPECT_EQ(outcome.Ending, ProbeOutcome::End::Failed);
        EXPECT_FALSE(outcome.FailureKind.empty());
        EXPECT_FALSE(outcome.FailureText.empty());
    }
}

// "/loop" runs past the ten redirects allowed, and "/offsite" leads to a file address, which is
// outside the permitted protocols. The ".invalid" domain is reserved and never resolves.
// ClosedPort is called while the cases are being built, before the tests run.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpProbeOutcomeTest,
    testing::Values(OutcomeCase{"Ok", "/ok", 200}, OutcomeCase{"Forbidden", "/forbidden", 403},
                    OutcomeCase{"NotFound", "/missing", 404}, OutcomeCase{"ServerError", "/error", 500},
                    OutcomeCase{"RedirectFollowed", "/moved", 200},
                    OutcomeCase{"RedirectLoop", "/loop", std::nullopt},
                    OutcomeCase{"RedirectOffTheWeb", "/offsite", std::nullopt},
                    OutcomeCase{"HugeHeader", "/huge", std::nullopt},
                    OutcomeCase{"MalformedAnswer", "/garbage", std::nullopt},
                    OutcomeCase{"NeverAnswers", "/hang", std::nullopt},
                    OutcomeCase{"Refused", "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/",
                                std::nullopt},
                    OutcomeCase{"HostDoesNotExist", "http://websaver-probe-test.invalid/", std::nullopt}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.Name; });

TEST(HttpProbeCurlTest, SendsOneHttp10HeadWithTheGivenHeadersAndNoProxy)
{
    LoopbackServer server({{"/page.htm", Status("200 OK")}});
    // A proxy that is not there: a probe that used it would fail.
    const char* before = std::getenv("http_proxy");
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    setenv("http_proxy", "http://127.0.0.1:1/", 1);
    HttpProbeCurl probe;
    const ProbeOutcome outcome = probe.Head(Request(server.Url("/page.htm")));
    if (before)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");

    EXPECT_EQ(AnsweredStatus(outcome), 200);
    // Exactly one request shows that the HEAD was neither repeated nor followed by a GET.
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_TRUE(request.starts_with("HEAD /page.htm HTTP/1.0\r\n")) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: Mozilla/3.0 (compatible)\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"),
              std::string::npos)
        << request;
}

TEST(HttpProbeCurlTest, TheLoopRunsWhileItWaitsAndAnAbortEndsTheWaitAtOnce)
{
    LoopbackServer server({});
    HttpProbeCurl probe;
    // A lambda can become a GLib callback only if it captures nothing, so the probe and the
    // counter travel through the data pointer.
    struct Ticking {
        HttpProbeCurl& Probe;
        int Ticks = 0;
    } ticking{probe};
    // The third tick comes after about 60 ms and calls Abort from inside the loop that Head itself
    // is running.
    const guint timer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* state = static_cast<Ticking*>(data);
            if (++state->Ticks == 3)
                state->Probe.Abort();
            return G_SOURCE_CONTINUE;
        },
        &ticking);
    const auto started = std::chrono::steady_clock::now();
    const ProbeOutcome outcome = probe.Head(Request(server.Url("/hang"), 60s));
    const auto waited = std::chrono::steady_clock::now() - started;
    g_source_remove(timer);
    // Reaching three shows that the loop dispatched timers during the wait. Staying at three shows
    // that Head stopped iterating after the abort, as this timer would have gone on ticking.
    EXPECT_EQ(ticking.Ticks, 3);
    EXPECT_EQ(outcome.Ending, ProbeOutcome::End::Aborted);
    EXPECT_LT(waited, 30s) << "the abort, not the bound, ended the wait";

    // The probe is ready for the next page.
    LoopbackServer next({{"/ok", Status("200 OK")}});
    EXPECT_EQ(AnsweredStatus(probe.Head(Request(next.Url("/ok")))), 200);
}

TEST(HttpProbeCurlTest, TheSameCauseIsTheSameKindOfFailureWhateverTheTiming)
{
    const std::string down = "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    HttpProbeCurl probe;
    const ProbeOutcome first = probe.Head(Request(down));
    // The path differs but the cause does not. FailureText is left out of the comparison because
    // curl's detailed message can hold timings.
    const ProbeOutcome again = probe.Head(Request(down + "other"));
    EXPECT_EQ(first.Ending, ProbeOutcome::End::Failed);
    EXPECT_EQ(first.FailureKind, again.FailureKind);
}

} // namespace
} // namespace websaver::platform
