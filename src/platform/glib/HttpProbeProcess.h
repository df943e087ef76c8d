#pragma once

#include "system/HttpProbe.h"
#include "system/RepeatedWarnings.h"

#include <string>

namespace websaver::platform {

// The reachability probe's HTTP client in a process of its own: each request
// runs the probe's helper (websaver-probe, beside the web display module),
// which makes it with libcurl and writes what it came to on one line
// (ProbeOutcome.h). The saver's own process so never maps libcurl, OpenSSL
// and the other libraries they bring, several megabytes of their pages that
// a saver of web pages would otherwise hold for its whole run, for a request
// every few minutes. The wait for the answer is a nested iteration of the
// GLib main context, so timers, input and browser events go on meanwhile.
class HttpProbeProcess final : public HttpProbe {
public:
    explicit HttpProbeProcess(std::string helperPath);
    ~HttpProbeProcess() override;
    HttpProbeProcess(const HttpProbeProcess&) = delete;
    HttpProbeProcess& operator=(const HttpProbeProcess&) = delete;

    void Head(const ProbeRequest& request, HttpProbeEvents& events) override;
    void Abort() override;

private:
    std::string Helper;
    int Running = -1; // the helper's process id
    bool Aborted = false;
    RepeatedWarnings Failures;
};

} // namespace websaver::platform
