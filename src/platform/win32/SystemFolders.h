#pragma once

#include <string>

// Folders of the machine rather than of the user, ending with '/' like every
// folder value; "" when Windows cannot tell.
namespace websaver::platform {

// Where the system's own libraries lie ("C:\Windows\System32\").
std::string SystemFolder();

// Where programs are installed ("C:\Program Files\").
std::string ProgramsFolder();

} // namespace websaver::platform
