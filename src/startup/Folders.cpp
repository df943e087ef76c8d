/*
 * Decides where a run keeps its files and clears them away afterwards. CreateWorkFolder fills in
 * the work folder, either the one shared by the user's runs or a fresh one, and records which in
 * WorkFolderIsPrivateFallback; PlanWorkFolderCleanup later reads that flag to decide whether the
 * folder itself goes. LocateFolders derives the saver's name from the executable path, and that
 * name leads to both the settings file and the registry key for the install folder. The Folders
 * value passed between these calls carries all the state.
 */
#include "startup/Folders.h"

#include "startup/FileHelpers.h"
#include "system/Files.h"
#include "system/Log.h"
#include "system/PrivateFolder.h"
#include "system/RegistryKey.h"
#include "system/UserFolders.h"

#include <filesystem>

namespace websaver {

namespace {

// A path under which nothing can ever be created, for when no private folder
// can be had at all: every later write then fails instead of landing
// somewhere another user could have prepared.
constexpr const char* UnusableFolder = "/dev/null/";

} // namespace

FolderRoots FolderRoots::ForCurrentUser()
{
    // The values are matched to the members by position, so they must follow the order in which
    // FolderRoots declares them.
    return FolderRoots{platform::UserFolders::RuntimeDir(), platform::UserFolders::TempDir(),
                       platform::UserFolders::UserId(), WEBSAVER_SUPPORT_LIBDIR, WEBSAVER_DATADIR};
}

void CreateWorkFolder(const FolderRoots& roots, WorkFolderChoice choice, Folders& folders)
{
    folders.SystemFolder = roots.SupportLibDir;
    // An empty WorkFolder is the sign, further down, that the shared folder was not taken, so a
    // value from an earlier call must not remain.
    folders.WorkFolder.clear();
    folders.WorkFolderIsPrivateFallback = false;

    // The user id keeps the folders of different users apart when they have the same temporary
    // folder.
    const std::string name = "2Vexel-" + std::to_string(roots.UserId);
    const std::string shared = roots.TempDir + name + "/";
    if (choice == WorkFolderChoice::OwnOnly) {
        log::Warning("the single-instance guard could not be taken, so the shared work folder %s is left alone "
                     "and this run uses a folder of its own",
                     shared.c_str());
    } else if (const platform::FolderTrust trust = platform::EnsurePrivateFolder(shared);
               trust == platform::FolderTrust::Private) {
        folders.WorkFolder = shared;
    } else {
        log::Warning("work folder %s refused: %s; this run uses a folder of its own", shared.c_str(),
                     platform::DescribeFolderTrust(trust));
    }
    if (folders.WorkFolder.empty()) {
        if (auto fresh = platform::CreateFreshPrivateFolder(roots.TempDir, name + "-")) {
            folders.WorkFolder = *fresh;
            folders.WorkFolderIsPrivateFallback = true;
        } else {
            log::Warning("no private work folder can be made in %s: nothing of the package can be unpacked",
                         roots.TempDir.c_str());
            // The fallback flag stays false, and PlanWorkFolderCleanup recognises this path and
            // plans nothing for it.
            folders.WorkFolder = UnusableFolder;
            return;
        }
    }
    // A refused "tmp" is left alone; writes into it then fail.
    const std::string tmp = folders.WorkFolder + "tmp";
    if (const platform::FolderTrust trust = platform::EnsurePrivateFolder(tmp); trust != platform::FolderTrust::Private)
        log::Warning("work subfolder %s refused: %s", tmp.c_str(), platform::DescribeFolderTrust(trust));
}

WorkFolderCleanupPlan PlanWorkFolderCleanup(const Folders& folders)
{
    if (folders.WorkFolder.empty() || folders.WorkFolder == UnusableFolder)
        return {};
    // Listing "tmp/" under Empty also protects it from pruning, because CleanWorkFolder passes
    // that list to PruneFolder as the folders to keep.
    WorkFolderCleanupPlan plan{{folders.WorkFolder}, {folders.WorkFolder, folders.WorkFolder + "tmp/"}, {}};
    // The subfolder comes first, since a folder can be removed only once nothing is left in it.
    if (folders.WorkFolderIsPrivateFallback)
        plan.Remove = {folders.WorkFolder + "tmp", folders.WorkFolder};
    return plan;
}

void CleanWorkFolder(const Folders& folders)
{
    // The order matters: subfolders go first, then files, and only then can a fallback folder be
    // removed. The plain remove fails on a folder that still holds something, which leaves it in
    // place.
    const WorkFolderCleanupPlan plan = PlanWorkFolderCleanup(folders);
    for (const std::string& folder : plan.Prune)
        PruneFolder(folder, plan.Empty);
    for (const std::string& folder : plan.Empty)
        EmptyFolder(folder);
    for (const std::string& folder : plan.Remove) {
        std::error_code ignored;
        std::filesystem::remove(folder, ignored);
    }
    // Made by this run and private to it; links inside are removed, never
    // followed.
    if (!folders.UserFolderStandIns.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folders.UserFolderStandIns, ignored);
    }
}

// An empty result means that no runtime folder was given and the substitute under the temporary
// folder is not private. Callers must check for it before opening a lock.
std::string GuardLockPath(const FolderRoots& roots)
{
    const std::string folder = roots.RuntimeDir.empty()
                                   ? roots.TempDir + "websaver-runtime-" + std::to_string(roots.UserId) + "/"
                                   : roots.RuntimeDir;
    if (roots.RuntimeDir.empty() && platform::EnsurePrivateFolder(folder) != platform::FolderTrust::Private)
        return {};
    return folder + "vexel2softscreensaverweb";
}

std::string LookUpInstallFolder(const std::string& saverName, const FolderRoots& roots, RegistryStore& store)
{
    std::string folder;
    for (const std::string& keyName : {saverName, std::string("VexelPro")}) {
        if (auto key = store.OpenExisting("\\Software\\Vexel2Soft\\" + keyName)) {
            folder = key->DefaultValue().value_or(std::string()) + "/";
            // The first key that opens ends the search even when it has no default value; the
            // builder's key is not asked then.
            break;
        }
    }
    // No key leaves "" and an empty value leaves "/", both shorter than 3, so a default folder is
    // used. The shortest absolute path that passes is like "/a/".
    if (folder.size() < 3) {
        const std::string preferred = roots.DataDir + "2vexel/Revizazuzir Ede/";
        folder = platform::IsFolder(preferred) ? preferred : roots.DataDir + "2vexel/Screensaver/";
    }
    return folder;
}

IniFile LocateFolders(const StartupState& state, const std::string& executablePath, const FolderRoots& roots,
                      RegistryStore& store, Folders& folders, TSaverSetting& setting)
{
    for (ContentList* list : {&setting.Pictures, &setting.Music, &setting.Flash, &setting.Video, &setting.Web})
        list->clear();

    folders.ExeFolder = FolderOfPath(executablePath);
    std::string fileName = FileNameOfPath(executablePath);
    if (fileName.find('~') != std::string::npos)
        fileName = LongDisplayName(executablePath);
    folders.SaverName = StripExtension(fileName);
    // When a package was found, the caller's SettingsFile is kept and loaded below.
    if (!state.PackageFound)
        folders.SettingsFile = folders.ExeFolder + folders.SaverName + ".002";

    folders.InstallFolder = LookUpInstallFolder(folders.SaverName, roots, store);
    return IniFile::Load(folders.SettingsFile);
}

} // namespace websaver
