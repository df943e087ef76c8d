#include "platform/posix/WebDisplayModule.h"

#include "system/WebDisplayBoundary.h"
#include "WebDisplayBoundaryVersion.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

namespace websaver::platform {

namespace {

// Never closed: the web engine's threads outlive the run. Symbols are bound
// as they are first called: binding all of the engine's at once costs a fifth
// of the load, and nothing but the boundary entries is called before the
// boundary version is known to fit.
void* LoadModule()
{
    static void* const module = ::dlopen(WebDisplayModuleName, RTLD_LAZY | RTLD_LOCAL);
    return module;
}

template <typename Entry>
Entry Find(void* module, const char* name)
{
    return reinterpret_cast<Entry>(::dlsym(module, name));
}

} // namespace

WebDisplayModuleCheck CheckWebDisplayModule()
{
    WebDisplayModuleCheck check;
    void* module = LoadModule();
    if (!module) {
        const char* error = ::dlerror();
        check.Detail =
            std::string("no web display module can be loaded (") + (error ? error : WebDisplayModuleName) + ")";
        return check;
    }
    using TextEntry = const char* (*)();
    if (const auto runtime = Find<TextEntry>(module, WebDisplayRuntimeEntry))
        check.Runtime = runtime();
    const auto boundary = Find<TextEntry>(module, WebDisplayBoundaryEntry);
    if (boundary && Find<WebDisplayRun>(module, WebDisplayRunEntry) &&
        std::strcmp(boundary(), WEBSAVER_BOUNDARY_VERSION) == 0) {
        check.Fit = ModuleFit::Fits;
        return check;
    }
    check.Fit = ModuleFit::OtherBoundary;
    link_map* loaded = nullptr;
    const char* where = ::dlinfo(module, RTLD_DI_LINKMAP, &loaded) == 0 && loaded ? loaded->l_name
                                                                                  : WebDisplayModuleName;
    check.Detail = std::string("the web display module found (") + where +
                   ") belongs to a version of websaver that this saver's runtime cannot run";
    return check;
}

int RunWebDisplay(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline)
{
    const WebDisplayModuleCheck check = CheckWebDisplayModule();
    if (check.Fit != ModuleFit::Fits) {
        std::fprintf(stderr, "websaver: %s\n", check.Detail.c_str());
        return 1;
    }
    return Find<WebDisplayRun>(LoadModule(), WebDisplayRunEntry)(&process, payload, &closeDeadline);
}

int RunSignInWindow(const std::string& address)
{
    void* module = LoadModule();
    if (!module) {
        const char* error = ::dlerror();
        std::fprintf(stderr, "websaver: no web display module can be loaded (%s)\n",
                     error ? error : WebDisplayModuleName);
        return 1;
    }
    const auto run = Find<SignInRun>(module, SignInRunEntry);
    if (!run) {
        std::fputs("websaver: the web display module installed has no sign-in window; install websaver again\n",
                   stderr);
        return 1;
    }
    return run(address.c_str());
}

} // namespace websaver::platform
