#include "ThreadNames.h"

#include <filesystem>
#include <fstream>

namespace websaver::test {

int ThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string seen;
        std::getline(comm, seen);
        count += seen == name;
    }
    return count;
}

} // namespace websaver::test
