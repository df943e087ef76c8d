#include "platform/win32/SystemLibraryWin32.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace websaver::platform {

namespace {

class SystemLibraryWin32 final : public SystemLibrary {
public:
    explicit SystemLibraryWin32(HMODULE module) : Module(module) {}
    ~SystemLibraryWin32() override { FreeLibrary(Module); }

    void* Function(const std::string& name) override
    {
        return reinterpret_cast<void*>(GetProcAddress(Module, name.c_str()));
    }

private:
    HMODULE Module;
};

} // namespace

std::unique_ptr<SystemLibrary> SystemLibraryLoaderWin32::Load(const std::string& path)
{
    // A full path, and the folders of its own dependencies searched from
    // the library's folder and the system's only: never the current folder,
    // where a planted copy could lie.
    const HMODULE module = LoadLibraryExW(WindowsPath(path).c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        return nullptr;
    return std::make_unique<SystemLibraryWin32>(module);
}

} // namespace websaver::platform
