// Entry point of the websaver runtime.

#include "platform/BusAddresses.h"
#include "platform/ConfigDialogGtk.h"
#include "platform/DesktopFocus.h"
#include "platform/Files.h"
#include "platform/RegistryKeyFile.h"
#include "platform/ShellGio.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WebWindow.h"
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

// Empties the work folder when the run ends, however main is left. The
// shared folder is only ever this run's when it holds the single-instance
// guard; otherwise the run has a folder of its own.
class WorkFolderCleanup {
public:
    explicit WorkFolderCleanup(const Folders& folders) : Owned(folders) {}
    ~WorkFolderCleanup() { CleanWorkFolder(Owned); }
    WorkFolderCleanup(const WorkFolderCleanup&) = delete;
    WorkFolderCleanup& operator=(const WorkFolderCleanup&) = delete;

private:
    const Folders& Owned;
};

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

int RunModeAction(ModeAction action, SaverProcess& process, const std::string& executablePath, RegistryStore& store,
                  PayloadSource* payload)
{
    switch (action) {
    case ModeAction::PasswordChange:
    case ModeAction::Nothing:
        // Linux has no screensaver password of its own to change: /a ends at
        // once without a window.
        return 0;
    case ModeAction::WebWindow:
        return platform::RunWebWindow(process, payload);
    case ModeAction::SettingsDialog:
        return RunSettingsDialog(process, executablePath, store, payload);
    case ModeAction::StaticPreview:
    case ModeAction::NamePreview:
        break;
    }
    std::fputs("websaver: this mode has no window in this build yet\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    platform::IgnoreFileSizeLimitSignal();
    SaverProcess process;
    const FolderRoots roots = FolderRoots::ForCurrentUser();

    platform::SingleInstanceLock guard(GuardLockPath(roots));
    if (guard.Result() == platform::SingleInstanceLock::Outcome::HeldByOther)
        return 0; // another copy runs: end silently and leave its files alone
    const bool guarded = guard.Result() == platform::SingleInstanceLock::Outcome::Acquired;
    CreateWorkFolder(roots, guarded ? WorkFolderChoice::Shared : WorkFolderChoice::OwnOnly, process.Folder);
    WorkFolderCleanup cleanup(process.Folder);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ParseCommandLine(arguments, process.Start, platform::ActiveWindow);
    process.Start.SaverKind = SaverKindWeb;
    const std::string executablePath = platform::ExecutablePath();
    PackageReader package(process.SettingsFile,
                          BudgetLimitFromSetting(std::getenv("WEBSAVER_EXTRACTION_BUDGET_MIB")));
    package.ReadPackageTrailer(executablePath, process.Start, process.Folder);

    platform::RegistryStoreFile store(platform::RegistryStoreFile::DefaultRoot());
    LoadSaver(process, executablePath, roots, store, &package);

    const ModeAction action = ChooseModeAction(process.Start, false);
    // Every window runs on GTK, which looks for a D-Bus bus as it starts.
    if (action != ModeAction::PasswordChange && action != ModeAction::Nothing)
        platform::UseReachableBusesOnly();
    const int result = RunModeAction(action, process, executablePath, store, &package);
    if (ShouldReturnToWindow(process.Start))
        platform::ActivateWindow(process.Start.ReturnWindow);
    return result;
}
