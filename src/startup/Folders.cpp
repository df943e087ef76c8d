#include "startup/Folders.h"

#include "platform/PrivateFolder.h"
#include "platform/UserFolders.h"
#include "startup/FileHelpers.h"
#include "user_settings/RegistryKey.h"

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
    return FolderRoots{platform::UserFolders::RuntimeDir(), platform::UserFolders::TempDir(),
                       platform::UserFolders::UserId(), WEBSAVER_SUPPORT_LIBDIR, WEBSAVER_DATADIR};
}

void CreateWorkFolder(const FolderRoots& roots, Folders& folders)
{
    folders.SystemFolder = roots.SupportLibDir;
    folders.WorkFolderIsPrivateFallback = false;

    const std::string usual = roots.RuntimeDir.empty()
                                  ? roots.TempDir + "2Vexel-" + std::to_string(roots.UserId) + "/"
                                  : roots.RuntimeDir + "2Vexel/";
    if (platform::EnsurePrivateFolder(usual)) {
        folders.WorkFolder = usual;
    } else if (auto fresh = platform::CreateFreshPrivateFolder(roots.TempDir,
                                                               "2Vexel-" + std::to_string(roots.UserId) + "-")) {
        folders.WorkFolder = *fresh;
        folders.WorkFolderIsPrivateFallback = true;
    } else {
        folders.WorkFolder = UnusableFolder;
        return;
    }
    // A refused "tmp" is left alone; writes into it then fail.
    platform::EnsurePrivateFolder(folders.WorkFolder + "tmp");
}

void CleanWorkFolder(const Folders& folders)
{
    if (folders.WorkFolder.empty() || folders.WorkFolder == UnusableFolder)
        return;
    EmptyFolder(folders.WorkFolder);
    EmptyFolder(folders.WorkFolder + "tmp/");
    if (folders.WorkFolderIsPrivateFallback) {
        std::error_code ignored;
        std::filesystem::remove(folders.WorkFolder + "tmp", ignored);
        std::filesystem::remove(folders.WorkFolder, ignored);
    }
}

std::string GuardLockPath(const FolderRoots& roots)
{
    const std::string folder = roots.RuntimeDir.empty()
                                   ? roots.TempDir + "websaver-runtime-" + std::to_string(roots.UserId) + "/"
                                   : roots.RuntimeDir;
    if (roots.RuntimeDir.empty() && !platform::EnsurePrivateFolder(folder))
        return {};
    return folder + "vexel2softscreensaverweb";
}

std::string LookUpInstallFolder(const std::string& saverName, const FolderRoots& roots, RegistryStore& store)
{
    std::string folder;
    for (const std::string& keyName : {saverName, std::string("VexelPro")}) {
        if (auto key = store.OpenExisting("\\Software\\Vexel2Soft\\" + keyName)) {
            folder = key->DefaultValue().value_or(std::string()) + "/";
            break;
        }
    }
    if (folder.size() < 3) {
        const std::string preferred = roots.DataDir + "2vexel/Revizazuzir Ede/";
        std::error_code ignored;
        folder = std::filesystem::is_directory(preferred, ignored) ? preferred : roots.DataDir + "2vexel/Screensaver/";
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
    if (!state.PackageFound)
        folders.SettingsFile = folders.ExeFolder + folders.SaverName + ".002";

    folders.InstallFolder = LookUpInstallFolder(folders.SaverName, roots, store);
    return IniFile::Load(folders.SettingsFile);
}

} // namespace websaver
