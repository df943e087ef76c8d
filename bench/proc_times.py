"""CPU time of processes, and how often their threads run, as /proc counts them; shared by the
benchmarks."""

import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds_of(pids):
    """User and system time of these processes, with what the processes they
    already reaped used."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += sum(int(v) for v in fields[11:15])
        except OSError:
            continue
    return total / CLOCK_TICKS


def running_seconds_of(pids):
    """Time that every thread of these processes has spent on a CPU, to the
    nanosecond: the scheduler's own count, where the user and system times
    above come in clock ticks of 10 ms. Processes and threads that already
    ended are not counted, so this suits a window in which none do."""
    total = 0
    for pid in pids:
        try:
            threads = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for thread in threads:
            try:
                with open(f"/proc/{pid}/task/{thread}/schedstat") as f:
                    total += int(f.read().split()[0])
            except OSError:
                continue
    return total / 1e9


def times_run(pid):
    """How many times each thread of the process has been put on a CPU, as
    {thread id: count}: the scheduler's own count (the third field of
    schedstat), one for every wake-up and for every return after the CPU was
    taken from it. The main thread's id is the process's."""
    counts = {}
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return counts
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/schedstat") as f:
                counts[int(thread)] = int(f.read().split()[2])
        except OSError:
            continue
    return counts
