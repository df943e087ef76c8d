// The entries of libwebsaver-web.so, the web display module the runtime
// loads for the modes that show pages (system/WebDisplayBoundary.h).

#include "app/SignInMode.h"
#include "app/WebDisplayMode.h"
#include "platform/posix/LoadedFile.h"
#include "system/WebDisplayBoundary.h"
#include "WebDisplayBoundaryVersion.h"

#include <string>

#define WEBSAVER_EXPORT extern "C" __attribute__((visibility("default")))

WEBSAVER_EXPORT const char* websaver_web_display_boundary()
{
    return WEBSAVER_BOUNDARY_VERSION;
}

// Installed, the module names the installed runtime. Anywhere else it lies in
// a build tree (or a staged copy of one), where the runtime sits at the same
// place relative to the module as in the tree it was built in.
WEBSAVER_EXPORT const char* websaver_web_display_runtime()
{
    static const std::string runtime = [] {
        const std::string path =
            websaver::platform::FileHoldingCode(reinterpret_cast<const void*>(&websaver_web_display_runtime));
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        if (folder.empty() || folder == WEBSAVER_SUPPORT_LIBDIR)
            return std::string(WEBSAVER_INSTALLED_RUNTIME);
        return folder + WEBSAVER_TREE_RUNTIME_FROM_MODULE;
    }();
    return runtime.c_str();
}

WEBSAVER_EXPORT int websaver_run_web_display(websaver::SaverProcess* process, websaver::PayloadSource* payload,
                                             websaver::platform::CloseDeadline* closeDeadline)
{
    return websaver::app::RunWebDisplay(*process, payload, *closeDeadline);
}

WEBSAVER_EXPORT int websaver_run_sign_in(const char* address)
{
    return websaver::app::RunSignIn(address ? address : "");
}
