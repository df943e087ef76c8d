// Loaded into the saver with LD_PRELOAD by the integration tests to put a
// fault into the last steps of closing.
//
// WEBSAVER_TEST_LAUNCH_FAULT stands in for GIO's launcher, which hands the
// last page to the web browser: "hang" makes the launch never return;
// anything else makes it throw.
//
// WEBSAVER_TEST_EXIT_FAULT=<path> makes the process hang in its last exit
// handler, after main has returned, as a library's exit handler might; the
// file at <path> is made when the hang begins.

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

char ExitFaultMarker[4096];

void HangAtExit()
{
    const int marker = ::open(ExitFaultMarker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0)
        ::close(marker);
    for (;;)
        ::pause();
}

// Runs before main, so the handler runs after every one the saver and its
// libraries register. The variable is taken out of the environment, so that
// the processes the saver starts do not hang as well.
__attribute__((constructor)) void ArmExitFault()
{
    const char* marker = std::getenv("WEBSAVER_TEST_EXIT_FAULT");
    if (!marker)
        return;
    std::strncpy(ExitFaultMarker, marker, sizeof ExitFaultMarker - 1);
    ::unsetenv("WEBSAVER_TEST_EXIT_FAULT");
    std::atexit(HangAtExit);
}

} // namespace

extern "C" int g_app_info_launch_uris(void*, void*, void*, void**)
{
    const char* fault = std::getenv("WEBSAVER_TEST_LAUNCH_FAULT");
    if (fault && std::strcmp(fault, "hang") == 0)
        for (;;)
            ::pause();
    throw std::runtime_error("injected launch failure");
}
