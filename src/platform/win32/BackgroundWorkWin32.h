#pragma once

#include "system/BackgroundWork.h"

#include <functional>

#include <windows.h>

namespace websaver::platform {

// Slow work on a thread of its own while the message loop goes on: the
// messages that come meanwhile are handled as the main loop handles them,
// the input filter first, so a key that ends the saver is seen at once.
class BackgroundWorkWin32 final : public BackgroundWork {
public:
    void RunWhileLoopRuns(const std::function<void()>& work) override;
    // What the main loop does before it dispatches a message; true keeps
    // the message from its window. Unset, every message is dispatched.
    void SetMessageFilter(std::function<bool(const MSG&)> filter) { Filter = std::move(filter); }

private:
    std::function<bool(const MSG&)> Filter;
};

} // namespace websaver::platform
