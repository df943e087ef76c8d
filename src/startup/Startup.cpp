/*
 * Turns the start-up state and the settings file into a loaded process, then decides what the run
 * does. LoadSaver fills the process in place, later steps using what earlier ones left there. The
 * two functions after it only read the start-up state, so the run mode, RunAsExe and the window
 * handles must be set before they are asked.
 */
#include "startup/Startup.h"

#include "content/ContentList.h"
#include "user_settings/UserOverrides.h"

namespace websaver {

void LoadSaver(SaverProcess& process, const std::string& executablePath, const FolderRoots& roots,
               RegistryStore& store, PayloadSource* payload)
{
    process.Random.SeedFromClock();
    process.SettingsFile =
        LocateFolders(process.Start, executablePath, roots, store, process.Folder, process.Setting);
    ReadSettings(process.SettingsFile, process.Folder.InstallFolder, process.Setting);
    // A packaged saver's settings file is unpacked afresh at every start, so
    // the user's own choices live in the per-user store; without a package
    // the settings file itself keeps them.
    if (process.Start.PackageFound)
        ReadUserOverrides(store, executablePath, process.Start.SaverKind, process.Setting);
    // Copied only after both setting reads, so the music state gets the final value.
    process.Music.UseMciForMp3 = process.Setting.MediaPlayerMp3;
    LoadContentLists(process.SettingsFile, process.Setting, process.Random,
                     ListContext{process.Start.PackageFound, process.Folder.WorkFolder, payload});
}

ModeAction ChooseModeAction(const StartupState& state, const std::function<bool()>& staticPreviewAvailable)
{
    // Tested first, so it wins over every mode: mode 5 with parent 77 still gives WebWindow.
    if (state.RunAsExe)
        return ModeAction::WebWindow;
    // Without a parent window, mode 5 reaches the default case below and gives Nothing.
    if (state.RunMode == RunModePassword && state.ParentWindowHandle != 0)
        return ModeAction::PasswordChange;
    switch (state.RunMode) {
    case RunModeConfigure:
    case RunModeConfigureSwitch:
        return ModeAction::SettingsDialog;
    case RunModeRun:
        return ModeAction::WebWindow;
    case RunModePreview:
        return staticPreviewAvailable() ? ModeAction::StaticPreview : ModeAction::NamePreview;
    default:
        return ModeAction::Nothing;
    }
}

bool ShouldReturnToWindow(const StartupState& state)
{
    return !state.RunAsExe && state.RunMode == RunModeRun && state.ReturnWindow != 0;
}

} // namespace websaver
