#pragma once

#include "startup/StartupState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace websaver {

// Sets RunMode, ParentWindowHandle and ReturnWindow from the arguments (the
// program name excluded). Only the first two arguments count. The active
// window is asked for only in run mode.
void ParseCommandLine(const std::vector<std::string>& arguments, StartupState& state,
                      const std::function<uint64_t()>& activeWindow);

// The whole text read as a decimal 32-bit integer, or 0 when it is not one.
int32_t DecimalOrZero(const std::string& text);

} // namespace websaver
