#include "platform/posix/PageProcessMeter.h"

#include "system/CallbackGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace websaver::platform {

namespace {

// The page processes' name as the kernel keeps it (cut to 15 characters).
constexpr const char* PageProcessName = "WebKitWebProces";

// The whole of a small /proc file; empty when it is gone.
std::string ReadProcFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

struct ProcessEntry {
    int Parent = 0;
    std::string Name;
};

// Every process now running, by pid. The name lies between the first '(' and
// the last ')', as it may hold either; the state and the parent follow.
std::map<int, ProcessEntry> ReadProcessTable()
{
    std::map<int, ProcessEntry> table;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return table;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string stat = ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open || close + 4 > stat.size())
            continue;
        const int parent = std::atoi(stat.c_str() + close + 4);
        table[static_cast<int>(pid)] = ProcessEntry{parent, stat.substr(open + 1, close - open - 1)};
    }
    ::closedir(proc);
    return table;
}

} // namespace

std::vector<int> ProcessesBelow(int root, const char* namePrefix)
{
    const std::map<int, ProcessEntry> table = ReadProcessTable();
    std::multimap<int, int> children;
    for (const auto& [pid, entry] : table)
        children.emplace(entry.Parent, pid);

    std::vector<int> found;
    // The table is read over time, so a reused pid can make parent links
    // loop; each process is visited once.
    std::set<int> visited{root};
    std::vector<int> pending{root};
    while (!pending.empty()) {
        const int parent = pending.back();
        pending.pop_back();
        for (auto [child, last] = children.equal_range(parent); child != last; ++child) {
            const int pid = child->second;
            if (!visited.insert(pid).second)
                continue;
            pending.push_back(pid);
            if (table.at(pid).Name.rfind(namePrefix, 0) == 0)
                found.push_back(pid);
        }
    }
    return found;
}

long ResidentKbOf(const std::vector<int>& processes)
{
    const long pageKb = ::sysconf(_SC_PAGESIZE) / 1024;
    long residentKb = 0;
    for (const int pid : processes) {
        // statm: size, then resident, in pages.
        const std::string statm = ReadProcFile("/proc/" + std::to_string(pid) + "/statm");
        if (const char* resident = std::strchr(statm.c_str(), ' '))
            residentKb += std::atol(resident + 1) * pageKb;
    }
    return residentKb;
}

PageProcessMeter::~PageProcessMeter()
{
    if (Worker.joinable())
        Worker.join();
}

void PageProcessMeter::FindInBackground()
{
    if (Busy.exchange(true))
        return;
    // Called from the engine's load signal: a thread that cannot start (out
    // of memory or threads) costs this one search, never the run.
    try {
        // The last worker has finished (Busy was false), so this join is
        // instant.
        if (Worker.joinable())
            Worker.join();
        Worker = std::thread([this] {
            GuardCallback("looking for the page processes", [this] {
                std::vector<int> found = ProcessesBelow(::getpid(), PageProcessName);
                const std::lock_guard lock(Guard);
                Found = std::move(found);
            });
            Busy = false;
        });
    } catch (const std::system_error& error) {
        log::Warning("the search for the page processes cannot start: %s", error.what());
        Busy = false;
    }
}

long PageProcessMeter::ResidentKb() const
{
    std::vector<int> processes;
    {
        const std::lock_guard lock(Guard);
        processes = Found;
    }
    return ResidentKbOf(processes);
}

} // namespace websaver::platform
