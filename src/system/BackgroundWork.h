#pragma once

#include <functional>

namespace websaver {

// Work too slow for the main loop (copying or unpacking a large item) runs
// on a thread of its own, so that input, timers and the exit are handled
// while it runs.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    // Runs `work` on a worker thread and returns once it has ended, running
    // the main loop meanwhile: whatever the loop dispatches in the wait (a
    // key that ends the saver, a timer) happens before this returns. An
    // exception thrown by `work` is thrown here. `work` must not touch what
    // the main loop may change in the wait.
    virtual void RunWhileLoopRuns(const std::function<void()>& work) = 0;
};

} // namespace websaver
