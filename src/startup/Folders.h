#pragma once

#include "startup/IniFile.h"
#include "startup/SaverSetting.h"
#include "startup/StartupState.h"

#include <optional>
#include <string>
#include <vector>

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
    // The private folder holding what stands in, for this run, for user
    // folders the browser engine could not use; "" when there is none.
    std::string UserFolderStandIns;
};

// Where the per-user work folder and the single-instance lock live. Tests
// point these at a folder of their own.
struct FolderRoots {
    std::string RuntimeDir;   // $XDG_RUNTIME_DIR/, or "" when unset: the lock
    std::string TempDir;      // $TMPDIR/ or /var/tmp/: the work folder, on disk
    unsigned UserId = 0;
    std::string SupportLibDir; // stands in for the system folder
    std::string DataDir;       // holds the two default install folders
    static FolderRoots ForCurrentUser();
};

// Whether a run may use the work folder that all runs of the user share:
// only the run that holds the single-instance guard may, since it alone
// empties that folder at exit.
enum class WorkFolderChoice { Shared, OwnOnly };

// Picks and prepares the private work folder with its "tmp" subfolder: the
// shared $TMPDIR/2Vexel-<uid>/ when `choice` allows it and it can be trusted,
// else a fresh folder for this run alone. A folder there that is a symlink,
// not a folder, someone else's or open to others is never written through
// nor emptied. Each refusal is logged with the rule it broke.
void CreateWorkFolder(const FolderRoots& roots, WorkFolderChoice choice, Folders& folders);

// Empties the work folder and its "tmp" subfolder, never through a symlink:
// their files go, and the work folder's other subfolders, the sites
// unpacked there (by this run or one that ended without its clean-up), go
// with all they hold. A fallback folder made for this run alone is removed
// as well, and so are the stand-ins for the user's folders.
void CleanWorkFolder(const Folders& folders);

// What CleanWorkFolder does, for a clean-up prepared ahead of time: the
// folders whose subfolders go whole (all but those that are themselves in
// Empty), the folders it empties of files, then those it removes once
// empty, in order.
struct WorkFolderCleanupPlan {
    std::vector<std::string> Prune;
    std::vector<std::string> Empty;
    std::vector<std::string> Remove;
};
WorkFolderCleanupPlan PlanWorkFolderCleanup(const Folders& folders);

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
