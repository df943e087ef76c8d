/*
 * Runs the web display or the sign-in window through entry points looked up by name in a module
 * loaded at run time. The display is started only after the module check passes, while the sign-in
 * window needs just a module that loads and has its entry.
 */
#include "platform/posix/WebDisplayModule.h"

#include "platform/posix/ModeModule.h"
#include "system/WebDisplayBoundary.h"

#include <dlfcn.h>

#include <cstdio>

namespace websaver::platform {

namespace {

// The loader's usual order: loading the engine is a small part of a run's
// time to its first page.
constexpr ModeModuleNames WebDisplay{WebDisplayModuleName, "web display", WebDisplayBoundaryEntry,
                                     WebDisplayRuntimeEntry, false};

} // namespace

ModuleCheck CheckWebDisplayModule()
{
    // RunWebDisplay calls this entry with no null test of its own, so it is named to the check
    // here.
    return CheckModeModule(WebDisplay, {WebDisplayRunEntry});
}

int RunWebDisplay(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline)
{
    const ModuleCheck check = CheckWebDisplayModule();
    if (check.Fit != ModuleFit::Fits) {
        std::fprintf(stderr, "websaver: %s\n", check.Detail.c_str());
        return 1;
    }
    return ModuleEntry<WebDisplayRun>(LoadModeModule(WebDisplay), WebDisplayRunEntry)(&process, payload,
                                                                                       &closeDeadline);
}

int RunSignInWindow(const std::string& address)
{
    void* module = LoadModeModule(WebDisplay);
    if (!module) {
        // dlerror may return null, and the message then names the module instead.
        const char* error = ::dlerror();
        std::fprintf(stderr, "websaver: no web display module can be loaded (%s)\n",
                     error ? error : WebDisplayModuleName);
        return 1;
    }
    const auto run = ModuleEntry<SignInRun>(module, SignInRunEntry);
    if (!run) {
        std::fputs("websaver: the web display module installed has no sign-in window; install websaver again\n",
                   stderr);
        return 1;
    }
    return run(address.c_str());
}

} // namespace websaver::platform
