#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace websaver::platform {

// What one reachability request came to, as the probe's helper process
// tells it to the saver on one line of its standard output.
struct ProbeOutcome {
    enum class End { Answered, Failed, Aborted };
    End Ending = End::Failed;
    int32_t Status = 0; // Answered: the server's status code
    // Failed: the kind of failure, the same whenever the cause is (a site that
    // stays down is warned about once per kind), and the text that explains
    // this one (it may hold timings).
    std::string FailureKind;
    std::string FailureText;

    bool operator==(const ProbeOutcome&) const = default;
};

// The line for `outcome`, ending with '\n'; tabs and line ends in the texts
// become spaces.
std::string EncodeProbeOutcome(const ProbeOutcome& outcome);

// The outcome a line tells; none for anything else (a helper that died, or
// text that is not its own).
std::optional<ProbeOutcome> DecodeProbeOutcome(const std::string& line);

} // namespace websaver::platform
