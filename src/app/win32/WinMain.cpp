// Entry point of the Windows saver (websaver.scr): takes the named mutex,
// reads Windows' screensaver arguments, reads the package from its own file,
// loads the saver with the user's choices from HKEY_CURRENT_USER and runs
// the mode asked for, each wired in a file of its own beside this one.

#include "app/PasswordChangeMode.h"
#include "app/PreviewMode.h"
#include "app/SettingsDialogMode.h"
#include "app/win32/WindowsModes.h"
#include "display_properties/StaticPreview.h"
#include "platform/win32/BackgroundWorkWin32.h"
#include "platform/win32/PrivateSecurity.h"
#include "platform/win32/ProcessArguments.h"
#include "platform/win32/RegistryKeyWin32.h"
#include "platform/win32/SingleInstanceMutex.h"
#include "platform/win32/SystemFolders.h"
#include "startup/CommandLine.h"
#include "startup/PackageReader.h"
#include "startup/Startup.h"
#include "system/Files.h"
#include "system/UserFolders.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

using namespace websaver;

namespace {

// Where this user's work folder and the system's libraries are; the default
// install folders lie under the programs' folder.
FolderRoots WindowsFolderRoots()
{
    FolderRoots roots;
    roots.TempDir = platform::UserFolders::TempDir();
    roots.UserId = platform::PrivateSecurity::UserRid();
    roots.SupportLibDir = platform::SystemFolder();
    roots.DataDir = platform::ProgramsFolder();
    return roots;
}

uint64_t ForegroundWindow()
{
    return reinterpret_cast<uintptr_t>(GetForegroundWindow());
}

int RunModeAction(ModeAction action, SaverProcess& process, const std::string& saverPath, RegistryStore& store,
                  PayloadSource* payload, platform::BackgroundWorkWin32& background)
{
    switch (action) {
    case ModeAction::PasswordChange:
        return app::RunPasswordChange(process);
    case ModeAction::Nothing:
        return 0;
    case ModeAction::WebWindow:
        return app::RunWebWindow(process, payload, background);
    case ModeAction::SettingsDialog:
        return app::RunSettingsDialog(process, saverPath, store, payload);
    case ModeAction::StaticPreview:
    case ModeAction::NamePreview:
        return app::RunPreview(action == ModeAction::StaticPreview, process);
    }
    return 0;
}

} // namespace

int main()
{
    const std::vector<std::string> arguments = platform::CommandLineArguments();
    // The copy that stops here touches nothing: the work folder is the
    // running copy's.
    const platform::SingleInstance guard = platform::TakeSingleInstanceMutex(L"vexel2softscreensaverweb");
    if (guard == platform::SingleInstance::HeldByOther)
        return 0;

    SaverProcess process;
    const FolderRoots roots = WindowsFolderRoots();
    CreateWorkFolder(roots,
                     guard == platform::SingleInstance::Acquired ? WorkFolderChoice::Shared : WorkFolderChoice::OwnOnly,
                     process.Folder);
    ParseCommandLine(arguments, process.Start, ForegroundWindow);
    process.Start.SaverKind = SaverKindWeb;

    const std::string saverPath = platform::ExecutablePath();
    // Items are extracted beside the message loop, so that a large one never
    // holds up the input that ends the saver.
    platform::BackgroundWorkWin32 background;
    PackageReader package(process.SettingsFile,
                          BudgetLimitFromSetting(std::getenv("WEBSAVER_EXTRACTION_BUDGET_MIB")), &background);
    package.ReadPackageTrailer(saverPath, process.Start, process.Folder);
    platform::RegistryStoreWin32 store;
    LoadSaver(process, saverPath, roots, store, &package);

    const ItemContext items{process.Start.PackageFound, process.Folder.WorkFolder, process.Folder.ExeFolder,
                            process.Folder.InstallFolder, &package};
    const ModeAction action =
        ChooseModeAction(process.Start, [&] { return StaticPreviewAvailable(process.Setting, items); });
    const int result = RunModeAction(action, process, saverPath, store, &package, background);
    if (ShouldReturnToWindow(process.Start))
        SetForegroundWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(process.Start.ReturnWindow)));
    CleanWorkFolder(process.Folder);
    return result;
}
