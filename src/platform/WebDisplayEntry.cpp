// The entries of libwebsaver-web.so, the web display module the runtime
// loads for the modes that show pages.

#include "platform/WebWindow.h"

#define WEBSAVER_EXPORT extern "C" __attribute__((visibility("default")))

// Tells the runtime which build the module comes from.
WEBSAVER_EXPORT const char* websaver_web_display_build()
{
    return WEBSAVER_BUILD_ID;
}

WEBSAVER_EXPORT int websaver_run_web_display(websaver::SaverProcess* process, websaver::PayloadSource* payload,
                                             websaver::platform::CloseDeadline* closeDeadline)
{
    return websaver::platform::RunWebWindow(*process, payload, *closeDeadline);
}
