#include "platform/posix/SiteDataFolders.h"

#include "platform/posix/PageProcessMeter.h"
#include "system/Files.h"
#include "system/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace websaver::platform {

namespace fs = std::filesystem;

namespace {

// The sign-in window writes what it holds as it closes; past this it is
// ended, so that forgetting never waits unbounded.
constexpr auto SignInCloseLimit = std::chrono::seconds(10);
constexpr auto SignInPoll = std::chrono::milliseconds(20);

// What the folder itself is (a link is not followed), or nullopt with errno
// set.
std::optional<struct stat> LinkStatus(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

// A folder of the user's own, not a link: the only kind whose contents are
// ever changed here, so that a link planted there cannot lead elsewhere.
bool OwnFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The browser engine's processes are named WebKitNetworkProcess,
// WebKitWebProcess ...
constexpr const char* EngineProcessPrefix = "WebKit";

// A process that is gone, or a zombie no one has reaped yet (a container's
// first process may never reap it).
bool Ended(int pid)
{
    const std::optional<std::string> stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    const size_t name = stat->rfind(')');
    return name == std::string::npos || name + 2 >= stat->size() || (*stat)[name + 2] == 'Z' ||
           (*stat)[name + 2] == 'X';
}

} // namespace

void KeepSiteDataPrivate(const std::vector<std::string>& folders)
{
    ::umask(077);
    for (const std::string& folder : folders) {
        const std::optional<struct stat> info = LinkStatus(folder);
        if (info && OwnFolder(*info) && (info->st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
            log::Warning("the site data folder %s cannot be closed to other users: %s", folder.c_str(),
                         std::strerror(errno));
    }
}

SiteDataFolders::SiteDataFolders(std::string runtime, std::vector<std::string> folders)
    : Runtime(std::move(runtime)), Folders(std::move(folders))
{
}

SiteDataFolders::~SiteDataFolders()
{
    SignInWindowRuns();
}

bool SiteDataFolders::SignInWindowRuns()
{
    if (SignIn == 0)
        return false;
    int status = 0;
    if (::waitpid(SignIn, &status, WNOHANG) == 0)
        return true;
    SignIn = 0;
    return false;
}

bool SiteDataFolders::OpenSignInWindow(const std::string& address)
{
    // One window at a time on the site data.
    if (SignInWindowRuns()) {
        log::Debug("the sign-in window is open already");
        return true;
    }
    // Started directly, never through a shell: the address is one argument
    // whatever it holds.
    std::vector<std::string> arguments = {Runtime, "--sign-in"};
    if (!address.empty())
        arguments.push_back(address);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (const int error = ::posix_spawn(&child, Runtime.c_str(), nullptr, nullptr, argv.data(), environ)) {
        log::Warning("the sign-in window cannot be started (%s): %s", Runtime.c_str(), std::strerror(error));
        return false;
    }
    SignIn = child;
    return true;
}

void SiteDataFolders::EndSignInWindow()
{
    if (!SignInWindowRuns())
        return;
    // The engine's network process writes the site data, and it ends only
    // after the window's process has: it is waited for as well.
    const std::vector<int> engine = ProcessesBelow(SignIn, EngineProcessPrefix);
    ::kill(SignIn, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + SignInCloseLimit;
    const auto running = [&] {
        return SignInWindowRuns() || std::any_of(engine.begin(), engine.end(), [](int pid) { return !Ended(pid); });
    };
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(SignInPoll);
    if (SignInWindowRuns()) {
        log::Warning("the sign-in window did not close within %lld s; it is ended",
                     static_cast<long long>(SignInCloseLimit.count()));
        ::kill(SignIn, SIGKILL);
        ::waitpid(SignIn, nullptr, 0);
        SignIn = 0;
    }
}

std::vector<std::string> SiteDataFolders::Forget()
{
    EndSignInWindow();
    std::vector<std::string> problems;
    for (const std::string& folder : Folders) {
        const std::optional<struct stat> info = LinkStatus(folder);
        if (!info) {
            if (errno != ENOENT) // a missing folder holds nothing yet
                problems.push_back(folder + ": " + std::strerror(errno));
            continue;
        }
        if (!OwnFolder(*info)) {
            problems.push_back(folder + " is not a folder of yours; it is left as it is");
            continue;
        }
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            std::error_code removal;
            fs::remove_all(entry.path(), removal);
            if (removal)
                problems.push_back(entry.path().string() + ": " + removal.message());
        }
        if (error)
            problems.push_back(folder + ": " + error.message());
    }
    for (const std::string& problem : problems)
        log::Warning("forgetting the signed-in sites: %s", problem.c_str());
    return problems;
}

} // namespace websaver::platform
