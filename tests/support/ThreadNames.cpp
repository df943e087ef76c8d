/*
 * Finds this process's threads by name from the comm file of each entry in /proc/self/task, where
 * the entry's own name is the thread id.
 */
#include "ThreadNames.h"

#include <filesystem>
#include <fstream>

namespace websaver::test {

int ThreadsNamed(const std::string& name)
{
    return static_cast<int>(ThreadIdsNamed(name).size());
}

std::vector<int> ThreadIdsNamed(const std::string& name)
{
    std::vector<int> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string seen;
        std::getline(comm, seen);
        // The match is exact, so a name longer than 15 characters finds nothing unless the caller
        // cuts it.
        if (seen == name)
            ids.push_back(std::stoi(task.path().filename().string()));
    }
    return ids;
}

} // namespace websaver::test
