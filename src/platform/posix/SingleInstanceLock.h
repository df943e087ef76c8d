#pragma once

#include <string>

namespace websaver::platform {

// A named guard between processes of the same user: an exclusive flock on a
// lock file.
enum class SingleInstanceLock {
    Acquired,    // this process holds the guard
    HeldByOther, // another process holds it
    Unavailable, // the lock file cannot be opened; nothing guards this run
};

// Takes the guard for the rest of the process's life. It is never given
// back before the process ends: the work folder it guards is emptied as late
// as the close deadline's last moment, and a run that started in between
// would lose its files. The kernel drops it when the process dies, so a
// crashed saver never blocks the next one.
SingleInstanceLock TakeSingleInstanceLock(const std::string& lockFilePath);

} // namespace websaver::platform
