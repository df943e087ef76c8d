#pragma once

#include <string>

namespace websaver::test {

// How many threads of this process carry `name` (as the kernel keeps it,
// cut to 15 characters).
int ThreadsNamed(const std::string& name);

} // namespace websaver::test
