/*
 * Tries for a file lock without waiting and, if it gets it, holds it for the object's lifetime.
 */
#include "platform/SingleInstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace websaver::platform {

SingleInstanceLock::SingleInstanceLock(const std::string& lockFilePath)
{
    Fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0)
        return;
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
        State = Outcome::Acquired;
        return;
    }
    // errno is read before close, which may overwrite it.
    State = errno == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Unavailable;
    ::close(Fd);
    Fd = -1;
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing the descriptor releases the lock; the file stays.
    if (Fd >= 0)
        ::close(Fd);
}

} // namespace websaver::platform
