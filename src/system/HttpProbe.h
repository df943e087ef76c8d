#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace websaver {

// One reachability request: a HEAD request for a page's address.
struct ProbeRequest {
    std::string Url;
    std::string UserAgent;
    std::string Accept;
    // The longest the request may take, connecting included.
    std::chrono::milliseconds Timeout{0};
};

// What the HTTP client reports about the request it runs.
class HttpProbeEvents {
public:
    virtual ~HttpProbeEvents() = default;
    // The server's answer has arrived, with this status code.
    virtual void HttpCli1RequestHeaderEnd(int32_t statusCode) = 0;
    // The request has ended; `failed` when no answer came: no connection,
    // a broken one, no answer within the time limit, or an abort.
    virtual void HttpCli1RequestDone(bool failed) = 0;
};

// The HTTP client of the reachability probe: HTTP/1.0, no proxy, one request
// at a time.
class HttpProbe {
public:
    virtual ~HttpProbe() = default;
    // Sends a HEAD request and returns once it has ended. The main loop keeps
    // running meanwhile, so timers, input and browser events are handled
    // while the server is asked, and the events above arrive before this
    // returns.
    virtual void Head(const ProbeRequest& request, HttpProbeEvents& events) = 0;
    // Ends the running request at once, as failed; without one, nothing.
    virtual void Abort() = 0;
};

} // namespace websaver
