#pragma once

#include "system/HttpProbe.h"
#include "system/RepeatedWarnings.h"

#include <memory>

namespace websaver::platform {

// The reachability probe's HTTP client on libcurl's multi interface, driven
// by the GLib main loop: curl's sockets and timer are GLib sources, and the
// wait for an answer is a nested iteration of the main context, so nothing
// blocks and no thread is started. Requests are HEAD over HTTP/1.0, with no
// proxy whatever the environment says, following up to ten redirects within
// the time limit; only http and https are spoken. libcurl itself is loaded
// with the first request.
class HttpProbeCurl final : public HttpProbe {
public:
    HttpProbeCurl();
    ~HttpProbeCurl() override;
    HttpProbeCurl(const HttpProbeCurl&) = delete;
    HttpProbeCurl& operator=(const HttpProbeCurl&) = delete;

    void Head(const ProbeRequest& request, HttpProbeEvents& events) override;
    void Abort() override;

private:
    struct Session;
    std::unique_ptr<Session> Curl; // from the first request on
    RepeatedWarnings Failures;
};

} // namespace websaver::platform
