#include "platform/curl/HttpProbeCurl.h"

#include "system/CallbackGuard.h"

#include <curl/curl.h>
#include <glib-unix.h>
#include <glib.h>

#include <map>
#include <mutex>

namespace websaver::platform {

namespace {

constexpr long MaxRedirects = 10;

} // namespace

// The multi handle with the GLib sources that drive it, and the one request
// it runs at a time.
struct HttpProbeCurl::Session {
    CURLM* Multi = nullptr;
    CURL* Easy = nullptr; // the running request, while it is attached
    std::map<curl_socket_t, guint> Watches;
    guint Timer = 0;
    bool Ended = true;
    CURLcode Result = CURLE_OK;
    char Error[CURL_ERROR_SIZE] = {};

    Session()
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        Multi = curl_multi_init();
        curl_multi_setopt(Multi, CURLMOPT_SOCKETFUNCTION, &Session::WatchSocket);
        curl_multi_setopt(Multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(Multi, CURLMOPT_TIMERFUNCTION, &Session::ScheduleTimeout);
        curl_multi_setopt(Multi, CURLMOPT_TIMERDATA, this);
    }

    ~Session()
    {
        Detach(CURLE_ABORTED_BY_CALLBACK);
        for (const auto& [socket, source] : Watches)
            g_source_remove(source);
        if (Timer != 0)
            g_source_remove(Timer);
        curl_multi_cleanup(Multi);
    }

    // curl says which socket to wait for and how.
    static int WatchSocket(CURL*, curl_socket_t socket, int what, void* data, void*)
    {
        auto* self = static_cast<Session*>(data);
        GuardCallback("waiting for the probe's socket", [&] {
            if (const auto watch = self->Watches.find(socket); watch != self->Watches.end()) {
                g_source_remove(watch->second);
                self->Watches.erase(watch);
            }
            if (what == CURL_POLL_REMOVE)
                return;
            const int condition = ((what & CURL_POLL_IN) ? G_IO_IN : 0) | ((what & CURL_POLL_OUT) ? G_IO_OUT : 0);
            self->Watches[socket] =
                g_unix_fd_add(socket, static_cast<GIOCondition>(condition | G_IO_HUP | G_IO_ERR), SocketReady, self);
        });
        return 0;
    }

    // curl asks to be called back after `timeoutMs`, or no more (-1).
    static int ScheduleTimeout(CURLM*, long timeoutMs, void* data)
    {
        auto* self = static_cast<Session*>(data);
        GuardCallback("timing the probe", [&] {
            if (self->Timer != 0)
                g_source_remove(self->Timer);
            self->Timer = timeoutMs < 0 ? 0 : g_timeout_add(static_cast<guint>(timeoutMs), TimeoutDue, self);
        });
        return 0;
    }

    static gboolean SocketReady(gint socket, GIOCondition condition, gpointer data)
    {
        auto* self = static_cast<Session*>(data);
        GuardCallback("reading the probe's answer", [&] {
            const int action = ((condition & G_IO_IN) ? CURL_CSELECT_IN : 0) |
                               ((condition & G_IO_OUT) ? CURL_CSELECT_OUT : 0) |
                               ((condition & (G_IO_ERR | G_IO_HUP)) ? CURL_CSELECT_ERR : 0);
            self->Drive(socket, action);
        });
        // curl removes the watch itself when it is done with the socket.
        return G_SOURCE_CONTINUE;
    }

    static gboolean TimeoutDue(gpointer data)
    {
        auto* self = static_cast<Session*>(data);
        // curl may set a new timer while it runs; this one is spent.
        self->Timer = 0;
        GuardCallback("timing the probe", [&] { self->Drive(CURL_SOCKET_TIMEOUT, 0); });
        return G_SOURCE_REMOVE;
    }

    void Drive(curl_socket_t socket, int action)
    {
        int running = 0;
        curl_multi_socket_action(Multi, socket, action, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == Easy)
                Detach(message->data.result);
    }

    // Ends the request with `result`: curl lets go of its sockets and
    // timer, and the wait ends.
    void Detach(CURLcode result)
    {
        if (!Easy || Ended)
            return;
        Ended = true;
        Result = result;
        curl_multi_remove_handle(Multi, Easy);
    }
};

HttpProbeCurl::HttpProbeCurl() : Curl(std::make_unique<Session>()) {}

HttpProbeCurl::~HttpProbeCurl() = default;

ProbeOutcome HttpProbeCurl::Head(const ProbeRequest& request)
{
    ProbeOutcome outcome;
    CURL* easy = Curl->Ended ? curl_easy_init() : nullptr;
    if (!easy) {
        outcome.FailureKind = outcome.FailureText = "the HTTP client could not start a request";
        return outcome;
    }
    const std::string accept = "Accept: " + request.Accept;
    curl_slist* headers = curl_slist_append(nullptr, accept.c_str());
    const long timeoutMs = static_cast<long>(request.Timeout.count());
    curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.UserAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // An empty proxy overrides http_proxy and friends from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // No connection outlives its probe.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // An abort never waits for a name lookup that hangs.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, Curl->Error);
    Curl->Error[0] = '\0';

    Curl->Easy = easy;
    Curl->Ended = false;
    if (curl_multi_add_handle(Curl->Multi, easy) != CURLM_OK) {
        Curl->Ended = true;
        Curl->Result = CURLE_FAILED_INIT;
    }
    while (!Curl->Ended)
        g_main_context_iteration(nullptr, TRUE);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const CURLcode result = Curl->Result;
    if (result == CURLE_OK && status > 0) {
        outcome.Ending = ProbeOutcome::End::Answered;
        outcome.Status = static_cast<int32_t>(status);
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        outcome.Ending = ProbeOutcome::End::Aborted;
    } else {
        // curl's name for the failure tells one cause from another; its
        // detailed text holds timings.
        outcome.FailureKind = curl_easy_strerror(result == CURLE_OK ? CURLE_WEIRD_SERVER_REPLY : result);
        outcome.FailureText = Curl->Error[0] ? Curl->Error : outcome.FailureKind;
    }
    Curl->Easy = nullptr;
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return outcome;
}

void HttpProbeCurl::Abort()
{
    Curl->Detach(CURLE_ABORTED_BY_CALLBACK);
}

} // namespace websaver::platform
