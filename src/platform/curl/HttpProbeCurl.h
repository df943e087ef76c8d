#pragma once

#include "platform/glib/ProbeOutcome.h"
#include "system/HttpProbe.h"

#include <memory>

namespace websaver::platform {

// The reachability probe's HTTP client on libcurl's multi interface, driven
// by the GLib main loop: curl's sockets and timer are GLib sources, and the
// wait for an answer is a nested iteration of the main context, so nothing
// blocks and no thread is started. Requests are HEAD over HTTP/1.0, with no
// proxy whatever the environment says, following up to ten redirects within
// the time limit; only http and https are spoken. It runs in the probe's
// helper process (websaver-probe), never in the saver's.
class HttpProbeCurl final {
public:
    HttpProbeCurl();
    ~HttpProbeCurl();
    HttpProbeCurl(const HttpProbeCurl&) = delete;
    HttpProbeCurl& operator=(const HttpProbeCurl&) = delete;

    // Sends a HEAD request and returns what it came to once it has ended.
    // The main loop keeps running meanwhile.
    ProbeOutcome Head(const ProbeRequest& request);
    // Ends the running request at once, as aborted; without one, nothing.
    void Abort();

private:
    struct Session;
    std::unique_ptr<Session> Curl;
};

} // namespace websaver::platform
