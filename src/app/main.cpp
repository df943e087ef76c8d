// Entry point of the websaver runtime: reads the command line, hands the run
// to the installed runtime when its web display module does not fit, takes
// the single-instance guard and the work folder, loads the saver and runs the
// mode it asks for, each wired in a file of its own beside this one.

#include "app/PasswordChangeMode.h"
#include "display_properties/StaticPreview.h"
#include "platform/glib/BackgroundWorkGLib.h"
#include "platform/posix/CloseDeadline.h"
#include "platform/posix/DesktopModule.h"
#include "platform/posix/RegistryKeyFile.h"
#include "platform/posix/RuntimeExec.h"
#include "platform/posix/SingleInstanceLock.h"
#include "platform/posix/UsableUserFolders.h"
#include "platform/posix/WebDisplayModule.h"
#include "platform/x11/BusAddresses.h"
#include "platform/x11/DesktopFocus.h"
#include "platform/x11/StartupDisplay.h"
#include "startup/CommandLine.h"
#include "startup/PackageReader.h"
#include "startup/RuntimeHandOff.h"
#include "startup/Startup.h"
#include "system/Files.h"
#include "system/Log.h"
#include "system/ReadOnlyFile.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace websaver;

namespace {

// Closing takes well under a second; past this something hangs, and the
// saver ends regardless.
constexpr std::chrono::seconds CloseDeadlineLimit{5};

int RunModeAction(ModeAction action, SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                  PayloadSource* payload, platform::CloseDeadline& closeDeadline)
{
    switch (action) {
    case ModeAction::PasswordChange:
        return app::RunPasswordChange(process);
    case ModeAction::Nothing:
        return 0;
    case ModeAction::WebWindow:
        return platform::RunWebDisplay(process, payload, closeDeadline);
    case ModeAction::SettingsDialog:
        return platform::RunSettingsDialog(process, saverPath, store, payload);
    case ModeAction::StaticPreview:
    case ModeAction::NamePreview:
        return platform::RunPreview(action == ModeAction::StaticPreview, process);
    }
    return 0;
}

// A saver whose own runtime copy cannot run the installed module its start
// needs hands its run to the installed runtime, before the single-instance
// guard and the work folder are touched, so that the runtime taking over
// finds both as a fresh start would. Returns the exit code when this process
// is not to go on.
std::optional<int> HandOffIfNeeded(StartModule module, const SaverFileRequest& request,
                                   const std::string& executablePath)
{
    if (module == StartModule::None)
        return std::nullopt;
    const ModuleCheck check =
        module == StartModule::WebDisplay ? platform::CheckWebDisplayModule() : platform::CheckDesktopModule();
    const ModuleRunPlan plan =
        PlanModuleRun(check, request, executablePath, platform::InstalledRuntimePath(), platform::WhyNotARuntimeToRun);
    switch (plan.Next) {
    case ModuleRunPlan::Step::RunHere:
        return std::nullopt;
    case ModuleRunPlan::Step::HandOff: {
        log::Debug("the installed module does not fit this runtime; %s takes the run over", plan.Runtime.c_str());
        const std::string why = platform::ExecuteInstead(plan.Runtime, plan.Arguments);
        std::fprintf(stderr, "websaver: %s cannot be started: %s\n", plan.Runtime.c_str(), why.c_str());
        return 1;
    }
    case ModuleRunPlan::Step::CannotRun:
        std::fprintf(stderr, "websaver: %s\n", plan.Message.c_str());
        return 1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Signing in to a site is no saver run: no package, no guard, no work
    // folder.
    if (const SignInRequest signIn = ReadSignInRequest(std::vector<std::string>(argv + 1, argv + argc));
        signIn.Requested) {
        if (!signIn.Error.empty()) {
            std::fprintf(stderr, "websaver: %s\n", signIn.Error.c_str());
            return 2;
        }
        return platform::RunSignInWindow(signIn.Address);
    }
    const SaverFileRequest request = ReadSaverFileRequest(std::vector<std::string>(argv + 1, argv + argc));
    const std::vector<std::string>& arguments = request.Arguments;
    // A run mode that cannot be followed is told before anything is touched.
    const HostWindowRequest host = ReadHostWindowRequest(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    for (const std::string* error : {&request.Error, &host.Error}) {
        if (!error->empty()) {
            std::fprintf(stderr, "websaver: %s\n", error->c_str());
            return 2;
        }
    }
    if (request.File && !platform::ReadOnlyFile::Open(*request.File)) {
        std::fprintf(stderr, "websaver: the saver file %s cannot be read\n", request.File->c_str());
        return 2;
    }
    const std::string executablePath = platform::ExecutablePath();
    // The saver that runs: the one in this executable, or the file named.
    const std::string saverPath = request.File.value_or(executablePath);
    if (const std::optional<int> exitCode =
            HandOffIfNeeded(ModuleOfStart(host, arguments, RunsAsExe(saverPath)), request, executablePath))
        return *exitCode;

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
    // Items are extracted beside the main loop, so that a large one never
    // holds up the input that ends the saver.
    platform::GLibBackgroundWork background;
    PackageReader package(process.SettingsFile,
                          BudgetLimitFromSetting(std::getenv("WEBSAVER_EXTRACTION_BUDGET_MIB")), &background);
    package.ReadPackageTrailer(saverPath, process.Start, process.Folder);

    platform::RegistryStoreFile store(platform::RegistryStoreFile::DefaultRoot());
    LoadSaver(process, saverPath, roots, store, &package);

    const ItemContext items{process.Start.PackageFound, process.Folder.WorkFolder, process.Folder.ExeFolder,
                            process.Folder.InstallFolder, &package};
    const ModeAction action =
        ChooseModeAction(process.Start, [&] { return StaticPreviewAvailable(process.Setting, items); });
    // Before the bus check, which looks in the runtime folder this may
    // replace.
    if (action == ModeAction::WebWindow)
        process.Folder.UserFolderStandIns = platform::StandInForUnusableUserFolders(roots.TempDir);
    // Every window runs on GTK, which looks for a D-Bus bus as it starts.
    if (action != ModeAction::PasswordChange && action != ModeAction::Nothing)
        platform::UseReachableBusesOnly(action == ModeAction::WebWindow
                                            ? platform::AccessibilityReaders::ToolkitAndEngine
                                            : platform::AccessibilityReaders::Toolkit);
    // Everything start-up asks the desktop has been asked; the mode's windows
    // connect through GTK.
    platform::CloseStartupDisplay();
    const int result = RunModeAction(action, process, saverPath, store, &package, closeDeadline);
    if (ShouldReturnToWindow(process.Start))
        platform::ActivateWindow(process.Start.ReturnWindow);
    CleanWorkFolder(process.Folder);
    // What is left (the libraries' exit handlers) has nothing of the run's
    // to finish: a slow one no longer makes the close a failure.
    closeDeadline.Finish(result);
    return result;
}
