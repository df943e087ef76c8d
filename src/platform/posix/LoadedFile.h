#pragma once

#include <string>

namespace websaver::platform {

// The path of the executable or shared library that holds `code` (a function
// of it), as the loader opened it; empty when it cannot be told.
std::string FileHoldingCode(const void* code);

} // namespace websaver::platform
