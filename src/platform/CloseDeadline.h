#pragma once

#include <chrono>
#include <functional>

namespace websaver::platform {

// Bounds the time from the user's input to the end of the process. Once
// started it cannot be stopped: if the process is still there after `limit`
// (a close step or a destructor that hangs), `beforeExit` runs on a thread of
// its own and the process ends at once with exit code 1. The X server drops
// the input grab of a client that is gone. `beforeExit` must own what it
// uses: the rest of the process may be half torn down when it runs.
void StartCloseDeadline(std::chrono::milliseconds limit, std::function<void()> beforeExit);

} // namespace websaver::platform
