// websaver-probe URL USER_AGENT ACCEPT TIMEOUT_MS: the reachability probe's
// helper. It makes one HEAD request with libcurl and writes what it came to
// on one line of its standard output (platform/glib/ProbeOutcome.h), for the
// web display that started it (platform/glib/HttpProbeProcess.h). It lives
// beside the web display module and is no program for users.

#include "platform/curl/HttpProbeCurl.h"
#include "platform/glib/ProbeOutcome.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace websaver;

int main(int argc, char** argv)
{
    long long timeoutMs = 0;
    const char* timeout = argc == 5 ? argv[4] : "";
    const auto [end, error] = std::from_chars(timeout, timeout + std::strlen(timeout), timeoutMs);
    if (argc != 5 || error != std::errc() || *end != '\0' || timeoutMs <= 0) {
        std::fputs("usage: websaver-probe URL USER_AGENT ACCEPT TIMEOUT_MS\n", stderr);
        return 2;
    }
    const ProbeRequest request{argv[1], argv[2], argv[3], std::chrono::milliseconds(timeoutMs)};
    platform::HttpProbeCurl probe;
    const std::string line = platform::EncodeProbeOutcome(probe.Head(request));
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (wrote <= 0)
            return 1;
        written += static_cast<size_t>(wrote);
    }
    return 0;
}
