#include "platform/CloseDeadline.h"

#include "platform/CallbackGuard.h"

#include <thread>
#include <unistd.h>

namespace websaver::platform {

void StartCloseDeadline(std::chrono::milliseconds limit, std::function<void()> beforeExit)
{
    // Detached: a process that ends in time takes the sleeping thread with it.
    std::thread([limit, beforeExit = std::move(beforeExit)] {
        std::this_thread::sleep_for(limit);
        log::Warning("the saver did not end within %lld ms of closing; ending it now",
                     static_cast<long long>(limit.count()));
        GuardCallback("the last clean-up", beforeExit);
        ::_exit(1);
    }).detach();
}

} // namespace websaver::platform
