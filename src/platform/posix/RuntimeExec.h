#pragma once

#include <string>
#include <vector>

namespace websaver::platform {

// Where the installed runtime was built to lie.
std::string InstalledRuntimePath();

// Why `path` may not take over this run, for the user; empty when it may:
// a regular executable file, owned by root or by the user, that nobody else
// may write (so no other user can have put code there), and not this very
// program.
std::string WhyNotARuntimeToRun(const std::string& path);

// Replaces this process with `runtime` started with `arguments`, directly
// (no shell), keeping the environment. Returns only when that fails, with
// the reason.
std::string ExecuteInstead(const std::string& runtime, const std::vector<std::string>& arguments);

} // namespace websaver::platform
