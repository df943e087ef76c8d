#pragma once

#include "startup/IniFile.h"
#include "startup/SaverSetting.h"
#include "startup/StartupState.h"

#include <optional>
#include <string>

namespace websaver {

class RegistryStore;

// Folders and names the rest of the saver works with. Every folder value ends
// with '/', and paths are built by appending to them.
struct Folders {
    std::string WorkFolder;
    std::string SystemFolder;
    std::string ExeFolder;
    std::string SaverName;
    std::string InstallFolder;
    std::string SettingsFile;
    // The work folder was made just for this process (the usual one could not
    // be trusted), so it goes away at exit instead of staying for the next run.
    bool WorkFolderIsPrivateFallback = false;
};

// Where the per-user work folder and the single-instance lock live. Tests
// point these at a folder of their own.
struct FolderRoots {
    std::string RuntimeDir;   // $XDG_RUNTIME_DIR/, or "" when unset
    std::string TempDir;      // $TMPDIR/ or /tmp/
    unsigned UserId = 0;
    std::string SupportLibDir; // stands in for the system folder
    std::string DataDir;       // holds the two default install folders
    static FolderRoots ForCurrentUser();
};

// Picks and prepares the private work folder with its "tmp" subfolder:
// $XDG_RUNTIME_DIR/2Vexel/, else $TMPDIR/2Vexel-<uid>/. A folder there that is
// a symlink, not a folder, someone else's or open to others is never written
// through; a fresh private folder is used instead.
void CreateWorkFolder(const FolderRoots& roots, Folders& folders);

// Empties the work folder and its "tmp" subfolder; a fallback folder made
// for this process alone is removed as well.
void CleanWorkFolder(const Folders& folders);

// The lock file of the single-instance guard, in the user's runtime folder.
std::string GuardLockPath(const FolderRoots& roots);

// Fixes the saver's name and folders from its executable path, empties the
// five content lists, sets the settings file when no package was found, looks
// up the install folder and returns the opened settings file.
IniFile LocateFolders(const StartupState& state, const std::string& executablePath, const FolderRoots& roots,
                      RegistryStore& store, Folders& folders, TSaverSetting& setting);

// The install folder: the default value of the saver's own key, else of the
// builder's key, else one of the two default folders under the data folder.
std::string LookUpInstallFolder(const std::string& saverName, const FolderRoots& roots, RegistryStore& store);

} // namespace websaver
