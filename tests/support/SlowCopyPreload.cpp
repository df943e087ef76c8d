// Loaded into the saver with LD_PRELOAD by the integration tests to make the
// extraction of a packaged item slow: every in-kernel copy (copy_file_range,
// and sendfile, its fallback) moves at most 1 MiB and takes a second longer,
// so that an item of a few dozen MiB is still being written a minute after
// it started.

#include <dlfcn.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr size_t Piece = 1 << 20;

void Linger()
{
    ::sleep(1);
}

} // namespace

extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length,
                                   unsigned flags)
{
    using Real = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "copy_file_range"));
    Linger();
    return real(in, inOffset, out, outOffset, std::min(length, Piece), flags);
}

extern "C" ssize_t sendfile(int out, int in, off_t* offset, size_t count)
{
    using Real = ssize_t (*)(int, int, off_t*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sendfile"));
    Linger();
    return real(out, in, offset, std::min(count, Piece));
}
