// The entries of libwebsaver-web.so, the web display module the runtime
// loads for the modes that show pages (system/WebDisplayBoundary.h).

#include "app/ModuleRuntime.h"
#include "app/SignInMode.h"
#include "app/WebDisplayMode.h"
#include "system/WebDisplayBoundary.h"
#include "ModuleBoundaryVersion.h"

#include <string>

#define WEBSAVER_EXPORT extern "C" __attribute__((visibility("default")))

// Gives the version built into this module, so that a caller can compare it before passing C++
// objects to the entries below.
WEBSAVER_EXPORT const char* websaver_web_display_boundary()
{
    return WEBSAVER_BOUNDARY_VERSION;
}

WEBSAVER_EXPORT const char* websaver_web_display_runtime()
{
    // Static, so that the pointer handed out stays valid after the return; the text is worked out
    // once, at the first call.
    static const std::string runtime =
        websaver::app::RuntimeOfModule(reinterpret_cast<const void*>(&websaver_web_display_runtime));
    return runtime.c_str();
}

// `process` and `closeDeadline` are dereferenced here and must not be null; `payload` is passed on
// as it is.
WEBSAVER_EXPORT int websaver_run_web_display(websaver::SaverProcess* process, websaver::PayloadSource* payload,
                                             websaver::platform::CloseDeadline* closeDeadline)
{
    return websaver::app::RunWebDisplay(*process, payload, *closeDeadline);
}

WEBSAVER_EXPORT int websaver_run_sign_in(const char* address)
{
    // A null address becomes "", as a std::string cannot be made from a null pointer.
    return websaver::app::RunSignIn(address ? address : "");
}
