#pragma once

#include <atomic>
#include <thread>

namespace websaver::platform {

// The resident memory of the browser engine's page processes below this
// process. Finding them means reading the whole of /proc, which takes
// milliseconds, so it never runs on the main loop: a measurement runs on a
// thread of its own and the next page change reads its result.
class PageProcessMeter {
public:
    PageProcessMeter() = default;
    ~PageProcessMeter();
    PageProcessMeter(const PageProcessMeter&) = delete;
    PageProcessMeter& operator=(const PageProcessMeter&) = delete;

    // Starts a measurement unless one is running.
    void MeasureInBackground();
    // The last measurement, in kB; 0 before the first.
    long LastResidentKb() const { return LastKb; }
    // The processes measured are gone (replaced): the figure no longer holds.
    void Forget() { LastKb = 0; }

private:
    std::thread Worker;
    std::atomic<bool> Busy{false};
    std::atomic<long> LastKb{0};
};

// What one measurement reads: the resident kB of every process below `root`
// whose name starts with `namePrefix`, found through /proc/<pid>/stat.
long ResidentKbBelow(int root, const char* namePrefix);

} // namespace websaver::platform
