#pragma once

#include "system/Log.h"

#include <exception>

namespace websaver::platform {

// Runs the C++ side of a GLib, GTK or WebKit callback. No exception may
// unwind through the toolkit's C frames: whatever escapes the work is logged
// with `where` and dropped here, so the callback loses this one call only.
template <typename Work>
void GuardCallback(const char* where, Work&& work) noexcept
{
    try {
        work();
    } catch (const std::exception& error) {
        log::Warning("%s failed: %s", where, error.what());
    } catch (...) {
        log::Warning("%s failed", where);
    }
}

} // namespace websaver::platform
