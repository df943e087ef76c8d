#include "platform/glib/HttpProbeProcess.h"

#include "platform/glib/ProbeOutcome.h"
#include "system/Log.h"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace websaver::platform {

namespace {

// The helper enforces the request's own limit; past it and this margin it is
// ended, whatever it is doing.
constexpr guint HelperMarginMs = 2000;
// The helper writes one short line; more is not its own.
constexpr size_t LongestAnswer = 4096;

// What the helper writes, read as it comes, until it closes its end.
struct HelperOutput {
    std::string Text;
    bool Closed = false;
    bool Late = false;
};

gboolean ReadHelper(gint fd, GIOCondition, gpointer data)
{
    auto* output = static_cast<HelperOutput*>(data);
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0 && output->Text.size() < LongestAnswer) {
        output->Text.append(buffer, static_cast<size_t>(got));
        return G_SOURCE_CONTINUE;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;
    output->Closed = true;
    return G_SOURCE_REMOVE;
}

gboolean HelperLate(gpointer data)
{
    static_cast<HelperOutput*>(data)->Late = true;
    return G_SOURCE_REMOVE;
}

// Starts the helper, its standard output a pipe whose reading end goes to
// `outputFd`; -1 (and why in `error`) when it cannot be started. Arguments go
// to it as they are, never through a shell, and it inherits no descriptor
// of the saver's but its standard ones.
int StartHelper(const std::string& helper, const ProbeRequest& request, int& outputFd, std::string& error)
{
    const std::string timeout = std::to_string(request.Timeout.count());
    const char* arguments[] = {helper.c_str(), request.Url.c_str(), request.UserAgent.c_str(),
                               request.Accept.c_str(), timeout.c_str(), nullptr};
    GPid pid = 0;
    GError* failure = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(arguments), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                  nullptr, nullptr, &pid, nullptr, &outputFd, nullptr, &failure)) {
        error = failure->message;
        g_error_free(failure);
        return -1;
    }
    return pid;
}

} // namespace

HttpProbeProcess::HttpProbeProcess(std::string helperPath) : Helper(std::move(helperPath)) {}

HttpProbeProcess::~HttpProbeProcess()
{
    Abort();
}

void HttpProbeProcess::Head(const ProbeRequest& request, HttpProbeEvents& events)
{
    const std::string address = log::MaskAddress(request.Url);
    ProbeOutcome outcome;
    int outputFd = -1;
    std::string why;
    if (Running > 0) {
        outcome.FailureKind = outcome.FailureText = "a second request while one runs";
    } else if (Running = StartHelper(Helper, request, outputFd, why); Running < 0) {
        outcome.FailureKind = "the probe's helper cannot be started";
        outcome.FailureText = outcome.FailureKind + " (" + why + ")";
    } else {
        Aborted = false;
        HelperOutput output;
        const guint watch =
            g_unix_fd_add(outputFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), ReadHelper, &output);
        const guint deadline =
            g_timeout_add(static_cast<guint>(request.Timeout.count()) + HelperMarginMs, HelperLate, &output);
        while (!output.Closed && !output.Late && !Aborted)
            g_main_context_iteration(nullptr, TRUE);
        if (!output.Closed)
            g_source_remove(watch);
        if (!output.Late)
            g_source_remove(deadline);
        if (!output.Closed)
            ::kill(Running, SIGKILL);
        ::close(outputFd);
        int status = 0;
        while (::waitpid(Running, &status, 0) < 0 && errno == EINTR) {
        }
        Running = -1;
        if (Aborted)
            outcome.Ending = ProbeOutcome::End::Aborted;
        else if (output.Late)
            outcome.FailureKind = outcome.FailureText = "the probe's helper gave no answer in time";
        else if (const std::optional<ProbeOutcome> told = DecodeProbeOutcome(output.Text))
            outcome = *told;
        else
            outcome.FailureKind = outcome.FailureText = "the probe's helper ended without an answer";
    }

    switch (outcome.Ending) {
    case ProbeOutcome::End::Answered:
        log::Debug("probe of %s: status %d", address.c_str(), outcome.Status);
        Failures.Clear(address);
        events.HttpCli1RequestHeaderEnd(outcome.Status);
        break;
    case ProbeOutcome::End::Aborted:
        log::Debug("probe of %s aborted", address.c_str());
        break;
    case ProbeOutcome::End::Failed:
        // A site that stays down is probed at every page change.
        if (Failures.ShouldWarn(address, outcome.FailureKind))
            log::Warning("probe of %s failed: %s", address.c_str(), outcome.FailureText.c_str());
        else
            log::Debug("probe of %s failed again: %s", address.c_str(), outcome.FailureText.c_str());
        break;
    }
    events.HttpCli1RequestDone(outcome.Ending != ProbeOutcome::End::Answered);
}

void HttpProbeProcess::Abort()
{
    if (Running <= 0 || Aborted)
        return;
    Aborted = true;
    ::kill(Running, SIGKILL);
}

} // namespace websaver::platform
