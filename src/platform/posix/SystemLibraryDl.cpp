/*
 * Opens a shared library by absolute path and wraps the handle in an object that looks up
 * functions and gives the handle back when destroyed, so a function pointer must not be used after
 * its library object is gone.
 */
#include "platform/posix/SystemLibraryDl.h"

#include <dlfcn.h>

namespace websaver::platform {

namespace {

class SystemLibraryDl final : public SystemLibrary {
public:
    explicit SystemLibraryDl(void* handle) : Handle(handle) {}
    ~SystemLibraryDl() override { dlclose(Handle); }
    SystemLibraryDl(const SystemLibraryDl&) = delete;
    SystemLibraryDl& operator=(const SystemLibraryDl&) = delete;

    void* Function(const std::string& name) override { return dlsym(Handle, name.c_str()); }

private:
    void* Handle;
};

} // namespace

std::unique_ptr<SystemLibrary> SystemLibraryLoaderDl::Load(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return nullptr;
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the library's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return std::make_unique<SystemLibraryDl>(handle);
}

} // namespace websaver::platform
