/*
 * Opens or creates the lock file and tries once, without waiting, for an exclusive flock.
 */
#include "platform/posix/SingleInstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace websaver::platform {

SingleInstanceLock TakeSingleInstanceLock(const std::string& lockFilePath)
{
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock beyond this process's end.
    const int fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return SingleInstanceLock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return SingleInstanceLock::Acquired; // the descriptor stays open until the process ends
    // errno is read before the close, which may change it.
    const SingleInstanceLock outcome = errno == EWOULDBLOCK ? SingleInstanceLock::HeldByOther
                                                            : SingleInstanceLock::Unavailable;
    ::close(fd);
    return outcome;
}

} // namespace websaver::platform
