#include "platform/glib/ProbeOutcome.h"

#include <charconv>
#include <string_view>

namespace websaver::platform {

namespace {

std::string OnOneField(const std::string& text)
{
    std::string field = text;
    for (char& c : field)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return field;
}

} // namespace

std::string EncodeProbeOutcome(const ProbeOutcome& outcome)
{
    switch (outcome.Ending) {
    case ProbeOutcome::End::Answered:
        return "answered\t" + std::to_string(outcome.Status) + "\n";
    case ProbeOutcome::End::Aborted:
        return "aborted\n";
    case ProbeOutcome::End::Failed:
        break;
    }
    return "failed\t" + OnOneField(outcome.FailureKind) + "\t" + OnOneField(outcome.FailureText) + "\n";
}

std::optional<ProbeOutcome> DecodeProbeOutcome(const std::string& line)
{
    std::string_view text(line);
    if (!text.ends_with('\n'))
        return std::nullopt;
    text.remove_suffix(1);
    ProbeOutcome outcome;
    if (text == "aborted") {
        outcome.Ending = ProbeOutcome::End::Aborted;
        return outcome;
    }
    if (text.starts_with("answered\t")) {
        const std::string_view number = text.substr(9);
        int32_t status = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), status);
        if (error != std::errc() || end != number.data() + number.size() || status <= 0 || status > 999)
            return std::nullopt;
        outcome.Ending = ProbeOutcome::End::Answered;
        outcome.Status = status;
        return outcome;
    }
    if (text.starts_with("failed\t")) {
        const std::string_view rest = text.substr(7);
        const size_t tab = rest.find('\t');
        if (tab == std::string_view::npos)
            return std::nullopt;
        outcome.FailureKind = std::string(rest.substr(0, tab));
        outcome.FailureText = std::string(rest.substr(tab + 1));
        return outcome;
    }
    return std::nullopt;
}

} // namespace websaver::platform
