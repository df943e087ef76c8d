#pragma once

#include <string>
#include <vector>

namespace websaver::platform {

// The program's arguments as Windows splits them, the program name left
// out, in UTF-8.
std::vector<std::string> CommandLineArguments();

} // namespace websaver::platform
