#pragma once

#include <string>

namespace websaver::platform {

// A named guard between processes of the same user: an exclusive flock on a
// lock file. The kernel drops the lock when the process dies, so a crashed
// saver never blocks the next one.
class SingleInstanceLock {
public:
    enum class Outcome {
        Acquired,    // this process holds the guard
        HeldByOther, // another process holds it
        Unavailable, // the lock file cannot be opened; nothing guards this run
    };

    explicit SingleInstanceLock(const std::string& lockFilePath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Outcome Result() const { return State; }

private:
    int Fd = -1;
    Outcome State = Outcome::Unavailable;
};

} // namespace websaver::platform
