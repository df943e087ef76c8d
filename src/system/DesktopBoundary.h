#pragma once

// What passes between a runtime and the desktop module it loads for the
// modes with windows but no web engine: the settings dialog and the preview.
// They live in a module so that the runtime itself links no GTK, and the web
// display module, which every run that shows pages loads, finds its
// libraries' symbols without searching through GTK's first.
//
// The module's entries follow the web display module's rules
// (system/WebDisplayBoundary.h): the boundary and runtime entries are
// exported by every version and never change; the run entries are called
// only when the module's boundary version is the runtime's own.

namespace websaver {
class PayloadSource;
class RegistryStore;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {

// The module's file name, found through the runtime's run path.
constexpr const char* DesktopModuleName = "libwebsaver-desktop.so";

// const char* websaver_desktop_boundary(void): the module's boundary version.
constexpr const char* DesktopBoundaryEntry = "websaver_desktop_boundary";
// const char* websaver_desktop_runtime(void): the absolute path of the
// runtime executable built and installed with the module.
constexpr const char* DesktopRuntimeEntry = "websaver_desktop_runtime";

// int websaver_run_settings_dialog(SaverProcess*, const char* saverPath,
// RegistryStore*, PayloadSource*): runs the settings dialog
// (app::RunSettingsDialog) and returns the run's exit code.
constexpr const char* SettingsDialogRunEntry = "websaver_run_settings_dialog";
using SettingsDialogRun = int (*)(SaverProcess*, const char*, RegistryStore*, PayloadSource*);

// int websaver_run_preview(int picture, SaverProcess*): runs the preview
// (app::RunPreview) and returns the run's exit code.
constexpr const char* PreviewRunEntry = "websaver_run_preview";
using PreviewRun = int (*)(int, SaverProcess*);

} // namespace websaver::platform
