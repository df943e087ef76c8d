#include "mpegdll/ThreadPriority.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mpegdll {

bool IsIdlePriority(int32_t priority)
{
    return priority <= -15;
}

int NiceOffset(int32_t priority)
{
    if (priority <= -2)
        return 10; // lowest
    if (priority == -1)
        return 5;
    if (priority == 0)
        return 0;
    if (priority == 1)
        return -5;
    if (priority < 15)
        return -10; // highest
    return -15;     // time critical
}

void ApplyThreadPriority(int32_t priority)
{
    if (IsIdlePriority(priority)) {
        const sched_param none{};
        sched_setscheduler(0, SCHED_IDLE, &none);
        return;
    }
    // On Linux the nice value belongs to each thread; the new thread starts
    // with the one of the thread that made it.
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), processNice + NiceOffset(priority));
}

} // namespace mpegdll
