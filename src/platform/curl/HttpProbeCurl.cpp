#include "platform/curl/HttpProbeCurl.h"

#include "platform/curl/CurlLibrary.h"
#include "system/CallbackGuard.h"
#include "system/Log.h"

#include <glib-unix.h>
#include <glib.h>

#include <map>

namespace websaver::platform {

namespace {

constexpr long MaxRedirects = 10;

} // namespace

// The multi handle with the GLib sources that drive it, and the one request
// it runs at a time.
struct HttpProbeCurl::Session {
    const CurlLibrary& Library;
    CURLM* Multi = nullptr;
    CURL* Easy = nullptr; // the running request, while it is attached
    std::map<curl_socket_t, guint> Watches;
    guint Timer = 0;
    bool Ended = true;
    CURLcode Result = CURLE_OK;
    char Error[CURL_ERROR_SIZE] = {};

    explicit Session(const CurlLibrary& library) : Library(library), Multi(library.MultiInit())
    {
        Library.MultiSetopt(Multi, CURLMOPT_SOCKETFUNCTION, &Session::WatchSocket);
        Library.MultiSetopt(Multi, CURLMOPT_SOCKETDATA, this);
        Library.MultiSetopt(Multi, CURLMOPT_TIMERFUNCTION, &Session::ScheduleTimeout);
        Library.MultiSetopt(Multi, CURLMOPT_TIMERDATA, this);
    }

    ~Session()
    {
        Detach(CURLE_ABORTED_BY_CALLBACK);
        for (const auto& [socket, source] : Watches)
            g_source_remove(source);
        if (Timer != 0)
            g_source_remove(Timer);
        Library.MultiCleanup(Multi);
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
        Library.MultiSocketAction(Multi, socket, action, &running);
        int queued = 0;
        while (CURLMsg* message = Library.MultiInfoRead(Multi, &queued))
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
        Library.MultiRemoveHandle(Multi, Easy);
    }
};

HttpProbeCurl::HttpProbeCurl() = default;

HttpProbeCurl::~HttpProbeCurl() = default;

void HttpProbeCurl::Head(const ProbeRequest& request, HttpProbeEvents& events)
{
    if (!Curl) {
        if (const CurlLibrary* library = LoadCurlLibrary())
            Curl = std::make_unique<Session>(*library);
    }
    CURL* easy = Curl && Curl->Ended ? Curl->Library.EasyInit() : nullptr;
    if (!easy) {
        events.HttpCli1RequestDone(true);
        return;
    }
    const CurlLibrary& curl = Curl->Library;
    const std::string accept = "Accept: " + request.Accept;
    curl_slist* headers = curl.SlistAppend(nullptr, accept.c_str());
    const long timeoutMs = static_cast<long>(request.Timeout.count());
    curl.EasySetopt(easy, CURLOPT_URL, request.Url.c_str());
    curl.EasySetopt(easy, CURLOPT_NOBODY, 1L);
    curl.EasySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl.EasySetopt(easy, CURLOPT_USERAGENT, request.UserAgent.c_str());
    curl.EasySetopt(easy, CURLOPT_HTTPHEADER, headers);
    // An empty proxy overrides http_proxy and friends from the environment.
    curl.EasySetopt(easy, CURLOPT_PROXY, "");
    curl.EasySetopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl.EasySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.EasySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.EasySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.EasySetopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl.EasySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl.EasySetopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl.EasySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    // No connection outlives its probe.
    curl.EasySetopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // An abort never waits for a name lookup that hangs.
    curl.EasySetopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl.EasySetopt(easy, CURLOPT_ERRORBUFFER, Curl->Error);
    Curl->Error[0] = '\0';

    Curl->Easy = easy;
    Curl->Ended = false;
    if (curl.MultiAddHandle(Curl->Multi, easy) != CURLM_OK) {
        Curl->Ended = true;
        Curl->Result = CURLE_FAILED_INIT;
    }
    while (!Curl->Ended)
        g_main_context_iteration(nullptr, TRUE);

    long status = 0;
    curl.EasyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const CURLcode result = Curl->Result;
    const std::string address = log::MaskAddress(request.Url);
    if (result == CURLE_OK) {
        log::Debug("probe of %s: status %ld", address.c_str(), status);
        Failures.Clear(address);
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        log::Debug("probe of %s aborted", address.c_str());
    } else {
        // A site that stays down is probed at every page change. The kind
        // of failure tells a change; the detailed text holds timings.
        const char* why = Curl->Error[0] ? Curl->Error : curl.EasyStrerror(result);
        if (Failures.ShouldWarn(address, curl.EasyStrerror(result)))
            log::Warning("probe of %s failed: %s", address.c_str(), why);
        else
            log::Debug("probe of %s failed again: %s", address.c_str(), why);
    }
    Curl->Easy = nullptr;
    curl.EasyCleanup(easy);
    curl.SlistFreeAll(headers);

    const bool answered = result == CURLE_OK && status > 0;
    if (answered)
        events.HttpCli1RequestHeaderEnd(static_cast<int32_t>(status));
    events.HttpCli1RequestDone(!answered);
}

void HttpProbeCurl::Abort()
{
    if (Curl)
        Curl->Detach(CURLE_ABORTED_BY_CALLBACK);
}

} // namespace websaver::platform
