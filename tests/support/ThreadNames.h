#pragma once

#include <string>
#include <vector>

namespace websaver::test {

// How many threads of this process carry `name` (as the kernel keeps it,
// cut to 15 characters).
int ThreadsNamed(const std::string& name);
// The kernel's thread ids of those threads.
std::vector<int> ThreadIdsNamed(const std::string& name);

} // namespace websaver::test
