#include "platform/posix/DesktopModule.h"

#include "platform/posix/ModeModule.h"
#include "system/DesktopBoundary.h"

#include <cstdio>

namespace websaver::platform {

namespace {

// Loading GTK is most of the preview's time to its first frame.
constexpr ModeModuleNames Desktop{DesktopModuleName, "desktop", DesktopBoundaryEntry, DesktopRuntimeEntry, true};

// The module, once it is known to fit; null (and told) when it does not.
void* FittingModule()
{
    const ModuleCheck check = CheckDesktopModule();
    if (check.Fit != ModuleFit::Fits) {
        std::fprintf(stderr, "websaver: %s\n", check.Detail.c_str());
        return nullptr;
    }
    return LoadModeModule(Desktop);
}

} // namespace

ModuleCheck CheckDesktopModule()
{
    return CheckModeModule(Desktop, {SettingsDialogRunEntry, PreviewRunEntry});
}

int RunSettingsDialog(SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                      PayloadSource* payload)
{
    void* module = FittingModule();
    if (!module)
        return 1;
    return ModuleEntry<SettingsDialogRun>(module, SettingsDialogRunEntry)(&process, saverPath.c_str(), &store,
                                                                          payload);
}

int RunPreview(bool picture, SaverProcess& process)
{
    void* module = FittingModule();
    if (!module)
        return 1;
    return ModuleEntry<PreviewRun>(module, PreviewRunEntry)(picture ? 1 : 0, &process);
}

} // namespace websaver::platform
