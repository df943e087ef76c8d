#include "platform/WebDisplayModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace websaver::platform {

int RunWebDisplay(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline)
{
    // Never closed: the web engine's threads outlive the call. Symbols are
    // bound as they are first called: binding all of the engine's at once
    // costs a fifth of the load, and the build check below already refuses
    // a module that does not match.
    void* module = ::dlopen(WebDisplayModuleName, RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "websaver: the web display cannot be loaded: %s\n", ::dlerror());
        return 1;
    }
    using BuildEntry = const char* (*)();
    using RunEntry = int (*)(SaverProcess*, PayloadSource*, CloseDeadline*);
    const auto build = reinterpret_cast<BuildEntry>(::dlsym(module, WebDisplayBuildEntry));
    const auto run = reinterpret_cast<RunEntry>(::dlsym(module, WebDisplayRunEntry));
    if (!build || !run || std::strcmp(build(), WEBSAVER_BUILD_ID) != 0) {
        std::fputs("websaver: the web display module found belongs to another build of websaver\n", stderr);
        return 1;
    }
    return run(&process, payload, &closeDeadline);
}

} // namespace websaver::platform
