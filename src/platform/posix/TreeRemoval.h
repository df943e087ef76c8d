#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace websaver::platform {

// Removing folder trees with system calls only: no allocation, no lock, so
// that the close deadline's thread may use it as well as the main thread.
// Every name is opened beneath its parent's descriptor and a link is removed
// as a link, never followed, so a removal never leaves the folder it starts
// in.

// A folder as the kernel knows it, whatever path leads to it.
struct FolderIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
};

// A CLOCK_MONOTONIC time in nanoseconds; NoDeadline never passes.
constexpr uint64_t NoDeadline = 0;
uint64_t MonotonicNanoseconds();

// Removes `name` inside the folder open as `parentFd`: a file or link as
// itself, a folder with everything it holds. Stops at `deadline` and at
// trees deeper than any the saver makes. True when nothing is left.
bool RemoveTreeAt(int parentFd, const char* name, uint64_t deadline);

// Removes every subfolder of the folder open as `folderFd`, each with all it
// holds, except the `keptCount` folders in `kept`. Files stay.
void RemoveSubfoldersAt(int folderFd, const FolderIdentity* kept, size_t keptCount, uint64_t deadline);

} // namespace websaver::platform
