#pragma once

#include "system/BackgroundWork.h"

namespace websaver::platform {

// Background work beside the GLib main loop of the thread that asks: the
// wait is a nested iteration of the default main context, which the worker
// wakes when it is done.
class GLibBackgroundWork final : public BackgroundWork {
public:
    void RunWhileLoopRuns(const std::function<void()>& work) override;
};

} // namespace websaver::platform
