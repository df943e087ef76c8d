#pragma once

#include "music/MusicState.h"
#include "startup/Folders.h"
#include "startup/IniFile.h"
#include "startup/RandomGenerator.h"
#include "startup/SaverSetting.h"
#include "startup/StartupState.h"

#include <functional>
#include <string>

namespace websaver {

class PayloadSource;
class RegistryStore;

// Process-wide state of start-up and configuration, grouped so that tests can
// make a fresh one.
struct SaverProcess {
    StartupState Start;
    Folders Folder;
    TSaverSetting Setting;
    IniFile SettingsFile; // the settings file, held in memory from LocateFolders on
    RandomGenerator Random;
    MusicState Music;
};

// The loading sequence: seed the generator, fix the folders and open the
// settings file, read the settings and, for a packaged saver, the user's
// choices over them, load the five content lists and shuffle those that ask
// for it. `payload` serves the package's files when one was
// found.
void LoadSaver(SaverProcess& process, const std::string& executablePath, const FolderRoots& roots,
               RegistryStore& store, PayloadSource* payload);

// What a start does once loaded, decided from the start-up state alone.
enum class ModeAction {
    WebWindow,       // the full-screen web display
    PasswordChange,  // no window
    SettingsDialog,
    StaticPreview,   // the static preview picture inside the parent window
    NamePreview,     // the saver's name inside the parent window
    Nothing,         // /a without a usable window: end at once
};

// `staticPreviewAvailable` is asked only in preview mode: asking may take the
// picture out of the package.
ModeAction ChooseModeAction(const StartupState& state, const std::function<bool()>& staticPreviewAvailable);

// The window that was active at start is given back after the run ends.
bool ShouldReturnToWindow(const StartupState& state);

} // namespace websaver
