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

ThreadPriority::ThreadPriority()
{
    // On Linux the nice value belongs to each thread, and this one started
    // with the value of the thread that made it.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    NormalNice = errno == 0 ? nice : 0;
}

void ThreadPriority::Apply(int32_t priority)
{
    const sched_param none{};
    if (IsIdlePriority(priority)) {
        sched_setscheduler(0, SCHED_IDLE, &none);
        return;
    }
    if (sched_getscheduler(0) == SCHED_IDLE)
        sched_setscheduler(0, SCHED_OTHER, &none);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NormalNice + NiceOffset(priority));
}

} // namespace mpegdll
