// Entry point of the websaver runtime.

#include "display_properties/CommercePreviewForm.h"
#include "display_properties/OtherPreviewForm.h"
#include "display_properties/PasswordChange.h"
#include "display_properties/StaticPreview.h"
#include "platform/BusAddresses.h"
#include "platform/CloseDeadline.h"
#include "platform/ConfigDialogGtk.h"
#include "platform/DesktopFocus.h"
#include "platform/Files.h"
#include "platform/PreviewWindowGtk.h"
#include "platform/RegistryKeyFile.h"
#include "platform/ShellGio.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SystemLibraryDl.h"
#include "platform/WebDisplayModule.h"
#include "startup/CommandLine.h"
#include "startup/PackageReader.h"
#include "startup/Startup.h"
#include "user_settings/DistributeConfigForm.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace websaver;

namespace {

// Closing takes well under a second; past this something hangs, and the
// saver ends regardless.
constexpr std::chrono::seconds CloseDeadlineLimit{5};

// The settings dialog is the run's main window: the run ends when it closes.
int RunSettingsDialog(SaverProcess& process, const std::string& executablePath, RegistryStore& store,
                      PayloadSource* payload)
{
    if (!platform::ConfigDialogGtk::OpenDisplay()) {
        std::fputs("websaver: cannot open the display\n", stderr);
        return 1;
    }
    platform::ConfigDialogGtk window;
    platform::ShellGio shell;
    TDistributeConfigForm form(ConfigFormServices{process, window, shell, store, executablePath, payload});
    window.Run(form);
    return 0;
}

// The preview is the run's main window: the run ends when it closes or its
// parent window goes.
int RunPreview(ModeAction action, SaverProcess& process)
{
    if (!platform::PreviewWindowGtk::OpenDisplay()) {
        std::fputs("websaver: cannot open the X display\n", stderr);
        return 1;
    }
    const bool picture = action == ModeAction::StaticPreview;
    platform::PreviewWindowGtk window(
        picture ? platform::PreviewWindowGtk::Design::StaticPicture : platform::PreviewWindowGtk::Design::Name,
        process.Start.ParentWindowHandle);
    platform::ShellGio shell;
    const PreviewServices services{process, window, shell};
    if (picture) {
        TCommercePreviewForm form(services);
        window.Run(form);
    } else {
        TOtherPreviewForm form(services);
        window.Run(form);
    }
    return 0;
}

int RunModeAction(ModeAction action, SaverProcess& process, const std::string& executablePath, RegistryStore& store,
                  PayloadSource* payload, platform::CloseDeadline& closeDeadline)
{
    switch (action) {
    case ModeAction::PasswordChange: {
        platform::SystemLibraryLoaderDl libraries;
        ChangeSaverPassword(process.Start.ParentWindowHandle, process.Folder.SystemFolder, libraries);
        return 0;
    }
    case ModeAction::Nothing:
        return 0;
    case ModeAction::WebWindow:
        return platform::RunWebDisplay(process, payload, closeDeadline);
    case ModeAction::SettingsDialog:
        return RunSettingsDialog(process, executablePath, store, payload);
    case ModeAction::StaticPreview:
    case ModeAction::NamePreview:
        return RunPreview(action, process);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A run mode that cannot be followed is told before anything is touched.
    const HostWindowRequest host = ReadHostWindowRequest(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (!host.Error.empty()) {
        std::fprintf(stderr, "websaver: %s\n", host.Error.c_str());
        return 2;
    }

    platform::IgnoreFileSizeLimitSignal();
    SaverProcess process;
    const FolderRoots roots = FolderRoots::ForCurrentUser();

    const platform::SingleInstanceLock guard = platform::TakeSingleInstanceLock(GuardLockPath(roots));
    if (guard == platform::SingleInstanceLock::HeldByOther)
        return 0; // another copy runs: end silently and leave its files alone
    const bool guarded = guard == platform::SingleInstanceLock::Acquired;
    CreateWorkFolder(roots, guarded ? WorkFolderChoice::Shared : WorkFolderChoice::OwnOnly, process.Folder);
    platform::CloseDeadline closeDeadline(CloseDeadlineLimit);

    if (host.Requested)
        UseHostWindow(process.Start, host.Window != 0 ? host.Window : platform::ScreenRootWindow());
    else
        ParseCommandLine(arguments, process.Start, platform::ActiveWindow);
    process.Start.SaverKind = SaverKindWeb;
    const std::string executablePath = platform::ExecutablePath();
    PackageReader package(process.SettingsFile,
                          BudgetLimitFromSetting(std::getenv("WEBSAVER_EXTRACTION_BUDGET_MIB")));
    package.ReadPackageTrailer(executablePath, process.Start, process.Folder);

    platform::RegistryStoreFile store(platform::RegistryStoreFile::DefaultRoot());
    LoadSaver(process, executablePath, roots, store, &package);

    const ItemContext items{process.Start.PackageFound, process.Folder.WorkFolder, process.Folder.ExeFolder,
                            process.Folder.InstallFolder, &package};
    const ModeAction action =
        ChooseModeAction(process.Start, [&] { return StaticPreviewAvailable(process.Setting, items); });
    // Every window runs on GTK, which looks for a D-Bus bus as it starts.
    if (action != ModeAction::PasswordChange && action != ModeAction::Nothing)
        platform::UseReachableBusesOnly();
    const int result = RunModeAction(action, process, executablePath, store, &package, closeDeadline);
    if (ShouldReturnToWindow(process.Start))
        platform::ActivateWindow(process.Start.ReturnWindow);
    CleanWorkFolder(process.Folder);
    // What is left (the libraries' exit handlers) has nothing of the run's
    // to finish: a slow one no longer makes the close a failure.
    closeDeadline.Finish(result);
    return result;
}
