#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace websaver::platform {

// The resident memory of the browser engine's page processes below this
// process. Finding them means reading the whole of /proc, which takes
// milliseconds, so the search never runs on the main loop: it runs on a
// thread of its own after each page load. Reading the memory of the
// processes found is a file per process, cheap enough for a page change, and
// sees a page that swamped its process after it loaded.
class PageProcessMeter {
public:
    PageProcessMeter() = default;
    ~PageProcessMeter();
    PageProcessMeter(const PageProcessMeter&) = delete;
    PageProcessMeter& operator=(const PageProcessMeter&) = delete;

    // Starts a search for the page processes unless one is running.
    void FindInBackground();
    // The resident kB of the page processes last found, read now; a process
    // that has ended since counts nothing.
    long ResidentKb() const;

private:
    std::thread Worker;
    std::atomic<bool> Busy{false};
    mutable std::mutex Guard;
    std::vector<int> Found;
};

// Every process below `root` whose name starts with `namePrefix`, found
// through /proc/<pid>/stat.
std::vector<int> ProcessesBelow(int root, const char* namePrefix);

// The resident kB of these processes now.
long ResidentKbOf(const std::vector<int>& processes);

} // namespace websaver::platform
