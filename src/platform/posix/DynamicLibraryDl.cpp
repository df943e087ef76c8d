#include "platform/posix/DynamicLibraryDl.h"

#include "system/Log.h"

#include <dlfcn.h>

namespace websaver::platform {

namespace {

class DlLibrary final : public DynamicLibrary {
public:
    explicit DlLibrary(void* handle) : Handle(handle) {}

    void* Symbol(const std::string& name) override { return Handle ? dlsym(Handle, name.c_str()) : nullptr; }

    void Unload() override
    {
        if (Handle)
            dlclose(Handle);
        Handle = nullptr;
    }

private:
    void* Handle;
};

} // namespace

std::unique_ptr<DynamicLibrary> DlLibraryLoader::Load(const std::string& path)
{
    // RTLD_LOCAL: the library's plain export names ("Open", "Play", ...)
    // must not stand in for anyone else's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        log::Warning("cannot load %s: %s", path.c_str(), dlerror());
        return nullptr;
    }
    return std::make_unique<DlLibrary>(handle);
}

} // namespace websaver::platform
