// The entries of libwebsaver-desktop.so, the module the runtime loads for the
// settings dialog and the preview (system/DesktopBoundary.h).

#include "app/ModuleRuntime.h"
#include "app/PreviewMode.h"
#include "app/SettingsDialogMode.h"
#include "system/DesktopBoundary.h"
#include "ModuleBoundaryVersion.h"

#include <string>

// C linkage keeps each entry's name unmangled, so it can be looked up by that plain name, and
// default visibility exports it even when the module is built with hidden symbols.
#define WEBSAVER_EXPORT extern "C" __attribute__((visibility("default")))

WEBSAVER_EXPORT const char* websaver_desktop_boundary()
{
    return WEBSAVER_BOUNDARY_VERSION;
}

WEBSAVER_EXPORT const char* websaver_desktop_runtime()
{
    // The function passes its own address, which lies in this module, so the path found belongs to
    // this library and not to its caller. The string is static, so the returned pointer stays
    // valid after the call.
    static const std::string runtime =
        websaver::app::RuntimeOfModule(reinterpret_cast<const void*>(&websaver_desktop_runtime));
    return runtime.c_str();
}

// process and store are dereferenced and saverPath becomes a std::string, so none of them may be
// null; payload is handed on as it came.
WEBSAVER_EXPORT int websaver_run_settings_dialog(websaver::SaverProcess* process, const char* saverPath,
                                                 websaver::RegistryStore* store, websaver::PayloadSource* payload)
{
    return websaver::app::RunSettingsDialog(*process, saverPath, *store, payload);
}

WEBSAVER_EXPORT int websaver_run_preview(int picture, websaver::SaverProcess* process)
{
    return websaver::app::RunPreview(picture != 0, *process);
}
