#pragma once

#include "system/Files.h"

#include <sys/resource.h>

namespace websaver::test {

// Lowers the process's file-size limit (RLIMIT_FSIZE) while it lives, with
// SIGXFSZ ignored as the runtime ignores it, so a write past the limit fails
// with EFBIG instead of ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        platform::IgnoreFileSizeLimitSignal();
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit lowered = Saved;
        lowered.rlim_cur = bytes;
        Active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &Saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsActive() const { return Active; }

private:
    rlimit Saved{};
    bool Active = false;
};

} // namespace websaver::test
