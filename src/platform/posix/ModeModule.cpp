#include "platform/posix/ModeModule.h"

#include "ModuleBoundaryVersion.h"

#include <dlfcn.h>
#include <link.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace websaver::platform {

namespace {

// What is preloaded into the process, or a sanitizer's interceptors, must
// stay ahead of every library, the module's among them.
bool SomethingInterposes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    const char* preload = std::getenv("LD_PRELOAD");
    return (preload && *preload) || ::access("/etc/ld.so.preload", F_OK) == 0;
#endif
}

int LoadFlags(const ModeModuleNames& names)
{
    // Symbols are bound as they are first called: binding all of a module's
    // libraries at once costs a fifth of the load, and nothing but the
    // boundary entries is called before the boundary version is known to fit.
    int flags = RTLD_LAZY | RTLD_LOCAL;
    // Deep binding lets the module's libraries find their symbols in each
    // other first. Without it every symbol they need is looked for in each
    // of the runtime's own libraries (the C++ runtime, GLib, Xlib and
    // theirs) before, which makes the load a fifth slower than in a program
    // linked with them.
    if (names.OwnLibrariesFirst && !SomethingInterposes())
        flags |= RTLD_DEEPBIND;
    return flags;
}

} // namespace

void* LoadModeModule(const ModeModuleNames& names)
{
    static std::map<std::string, void*> loaded;
    const auto [entry, added] = loaded.try_emplace(names.FileName, nullptr);
    if (added)
        entry->second = ::dlopen(names.FileName, LoadFlags(names));
    return entry->second;
}

void* ModuleSymbol(void* module, const char* name)
{
    return ::dlsym(module, name);
}

ModuleCheck CheckModeModule(const ModeModuleNames& names, std::initializer_list<const char*> runEntries)
{
    ModuleCheck check;
    void* module = LoadModeModule(names);
    if (!module) {
        const char* error = ::dlerror();
        check.Detail = std::string("no ") + names.Description + " module can be loaded (" +
                       (error ? error : names.FileName) + ")";
        return check;
    }
    using TextEntry = const char* (*)();
    if (const auto runtime = ModuleEntry<TextEntry>(module, names.RuntimeEntry))
        check.Runtime = runtime();
    const auto boundary = ModuleEntry<TextEntry>(module, names.BoundaryEntry);
    bool complete = boundary != nullptr;
    for (const char* run : runEntries)
        complete = complete && ModuleSymbol(module, run) != nullptr;
    if (complete && std::strcmp(boundary(), WEBSAVER_BOUNDARY_VERSION) == 0) {
        check.Fit = ModuleFit::Fits;
        return check;
    }
    check.Fit = ModuleFit::OtherBoundary;
    link_map* map = nullptr;
    const char* where = ::dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : names.FileName;
    check.Detail = std::string("the ") + names.Description + " module found (" + where +
                   ") belongs to a version of websaver that this saver's runtime cannot run";
    return check;
}

} // namespace websaver::platform
