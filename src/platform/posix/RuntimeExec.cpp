/*
 * Judges whether a file may take over the process and, as a separate step, makes the switch.
 * WhyNotARuntimeToRun returns the first reason it meets, and ExecuteInstead repeats none of its
 * checks, so a caller has to ask first.
 */
#include "platform/posix/RuntimeExec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace websaver::platform {

std::string InstalledRuntimePath()
{
    return WEBSAVER_INSTALLED_RUNTIME;
}

std::string WhyNotARuntimeToRun(const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return std::strerror(errno);
    if (!S_ISREG(file.st_mode))
        return "not a regular file";
    if (::access(path.c_str(), X_OK) != 0)
        return "not executable";
    if (file.st_uid != 0 && file.st_uid != ::getuid())
        return "owned by another user";
    if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "others may write it";
    struct stat self {};
    // Device and inode are compared instead of paths, so this program is recognised through links
    // too and does not start itself over and over.
    if (::stat("/proc/self/exe", &self) == 0 && self.st_dev == file.st_dev && self.st_ino == file.st_ino)
        return "it is this program itself";
    return {};
}

std::string ExecuteInstead(const std::string& runtime, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // By convention the first argument is the program itself; the null pointer added last tells
    // execv where the list ends.
    argv.push_back(const_cast<char*>(runtime.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(runtime.c_str(), argv.data());
    return std::strerror(errno);
}

} // namespace websaver::platform
