#pragma once

namespace websaver::platform {

enum class SingleInstance {
    Acquired,    // this copy is the only one
    HeldByOther, // another copy of the saver runs, in any mode
    Unavailable, // the mutex cannot be made; nothing tells whether another copy runs
};

// Creates the named mutex that every copy of the saver shares. It is held
// until the process ends: Windows closes the handle then.
SingleInstance TakeSingleInstanceMutex(const wchar_t* name);

} // namespace websaver::platform
