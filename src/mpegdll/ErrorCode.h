#pragma once

#include <cstdint>

namespace mpegdll {

// The numbers LastError reports.
enum ErrorCode : int32_t {
    NoError = 0,
    InternalError = 1,
    ModeError = 2,
    InputError = 3,
    NotSeekable = 4,
    OutputError = 5,
};

} // namespace mpegdll
