/*
 * Runs the folder code against real temporary folders, with a file-backed registry store for the
 * lookups. Most work folder tests follow one pattern: prepare the disk, call CreateWorkFolder,
 * then CleanWorkFolder, and compare snapshots of what is left. A separate victim folder serves as
 * the target of planted links, so any write or deletion through a link changes its snapshot. The
 * install folder lookup is checked by a table of cases, each run as a test of its own.
 */
#include "startup/Folders.h"

#include "platform/posix/RegistryKeyFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

using namespace websaver;
using websaver::test::ModeOf;
using websaver::test::Snapshot;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

class FoldersTest : public testing::Test {
protected:
    // The runtime, temporary and data folders are separate, so a test can tell which of them the
    // code wrote to.
    FolderRoots Roots() const
    {
        return FolderRoots{Runtime.Path(), Temp.Path(), ::getuid(), "/usr/lib/websaver/", Data.Path()};
    }

    // The folder that every run of the user shares.
    std::string Shared() const { return Temp.Path() + "2Vexel-" + std::to_string(::getuid()) + "/"; }

    // GoogleTest builds a new fixture object for each test, so these folders are not shared
    // between tests.
    TempFolder Runtime;
    TempFolder Temp;
    TempFolder Data;
    TempFolder Config;
};

TEST_F(FoldersTest, WorkFolderIsPrivateOnDiskUnderTheTempFolder)
{
    Folders folders;
    CreateWorkFolder(Roots(), WorkFolderChoice::Shared, folders);
    EXPECT_EQ(folders.WorkFolder, Shared());
    EXPECT_EQ(folders.SystemFolder, "/usr/lib/websaver/");
    EXPECT_FALSE(folders.WorkFolderIsPrivateFallback);
    EXPECT_TRUE(fs::is_directory(folders.WorkFolder + "tmp"));
    EXPECT_EQ(ModeOf(folders.WorkFolder), 0700u);
    EXPECT_EQ(ModeOf(folders.WorkFolder + "tmp"), 0700u);
    EXPECT_TRUE(fs::is_empty(Runtime.Path())) << "the runtime folder is for the lock alone";
}

// The runtime folder decides only where the lock goes, so leaving it unset must not move the work
// folder.
TEST_F(FoldersTest, WithoutRuntimeFolderTheWorkFolderStaysTheSame)
{
    FolderRoots roots = Roots();
    roots.RuntimeDir.clear();
    Folders folders;
    CreateWorkFolder(roots, WorkFolderChoice::Shared, folders);
    EXPECT_EQ(folders.WorkFolder, Shared());
    EXPECT_EQ(ModeOf(folders.WorkFolder), 0700u);
}

// Puts something unsuitable at the shared path, one kind at a time, and expects a fallback folder,
// a clean-up that removes it, and no change to what was planted.
TEST_F(FoldersTest, UntrustworthyWorkFolderIsNeverWrittenThroughNorEmptied)
{
    TempFolder victim;
    victim.Write("keep.txt", "keep");
    struct Plant {
        const char* Name;
        std::function<void(const std::string&)> Make;
    };
    std::vector<Plant> plants{
        {"symlink", [&](const std::string& p) { fs::create_directory_symlink(victim.Path(), p); }},
        {"file", [&](const std::string& p) { Temp.Write(fs::path(p).filename().string(), "not a folder"); }},
        {"open to others",
         [&](const std::string& p) {
             Temp.Write(fs::path(p).filename().string() + "/keep.txt", "keep");
             // Sets the mode explicitly, because the umask would normally have held back the write
             // right for others when the folder was made.
             fs::permissions(p, fs::perms(0777));
         }},
    };
    // Giving a folder to another user takes root rights, so this case is added only when the tests
    // run as root.
    if (::geteuid() == 0)
        plants.push_back({"another user's", [&](const std::string& p) {
                              Temp.Write(fs::path(p).filename().string() + "/keep.txt", "keep");
                              fs::permissions(p, fs::perms(0700));
                              ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                          }});
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.Name);
        // The final '/' has to go: with it, filename() would be empty in the plants, and a link
        // could not be created or removed under that path.
        const std::string usual = Shared().substr(0, Shared().size() - 1);
        // Clears the plant of the previous round. remove_all deletes a link itself, so the victim
        // folder survives this.
        fs::remove_all(usual);
        plant.Make(usual);
        const auto before = Snapshot(Temp.Path());

        Folders folders;
        CreateWorkFolder(Roots(), WorkFolderChoice::Shared, folders);
        EXPECT_TRUE(folders.WorkFolderIsPrivateFallback);
        // rfind with start 0 can match only at the beginning, so this tests for the prefix
        // "2Vexel-<uid>-" under the temporary folder.
        EXPECT_EQ(folders.WorkFolder.rfind(Shared().substr(0, Shared().size() - 1) + "-", 0), 0u);
        EXPECT_EQ(ModeOf(folders.WorkFolder), 0700u);
        EXPECT_TRUE(fs::is_directory(folders.WorkFolder + "tmp"));

        // The fallback folder belongs to this process alone and goes at exit;
        // the refused one is left exactly as it was.
        CleanWorkFolder(folders);
        EXPECT_FALSE(fs::exists(folders.WorkFolder));
        // Equal snapshots prove two things at once: the refused plant is untouched, and the
        // fallback folder left no trace beside it.
        EXPECT_EQ(Snapshot(Temp.Path()), before);
        EXPECT_EQ(Snapshot(victim.Path()), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
    }
}

TEST_F(FoldersTest, ARunWithoutTheGuardLeavesTheSharedFolderAlone)
{
    // Temp.Write takes a path relative to the temporary folder, so its prefix is cut from the
    // absolute one.
    Temp.Write(Shared().substr(Temp.Path().size()) + "page.htm", "in use by a running copy");
    // With mode 0700 the folder itself gives no ground for refusal, so it is OwnOnly alone that
    // keeps the run out of it.
    fs::permissions(Shared(), fs::perms(0700));
    const auto before = Snapshot(Temp.Path());

    Folders folders;
    CreateWorkFolder(Roots(), WorkFolderChoice::OwnOnly, folders);
    EXPECT_TRUE(folders.WorkFolderIsPrivateFallback);
    EXPECT_NE(folders.WorkFolder, Shared());
    EXPECT_TRUE(fs::is_directory(folders.WorkFolder + "tmp"));
    CleanWorkFolder(folders);
    EXPECT_EQ(Snapshot(Temp.Path()), before);
}

// The shared folder and its "tmp" must outlast the clean-up for the next run, unlike a fallback
// folder. The files are spread over the work folder, "tmp" and two site folders, to cover both the
// emptying and the pruning.
TEST_F(FoldersTest, CleanWorkFolderEmptiesButKeepsTheFolders)
{
    TempFolder victim;
    victim.Write("keep.txt", "keep");
    Folders folders;
    CreateWorkFolder(Roots(), WorkFolderChoice::Shared, folders);
    const std::string work = folders.WorkFolder.substr(Temp.Path().size());
    Temp.Write(work + "set.ini", "x");
    Temp.Write(work + "set.ini~", "x");
    Temp.Write(work + "tmp/part", "x");
    // Sites unpacked there go whole; a link in one goes as a link.
    Temp.Write(work + "deck/dist/theme/black.css", "x");
    // Lies two levels down, so it is reached only while "deck" is being removed as a whole.
    fs::create_directory_symlink(victim.Path(), folders.WorkFolder + "deck/dist/linked");
    Temp.Write(work + "old-site/index.html", "x");
    CleanWorkFolder(folders);
    // The one entry left is the "tmp" folder, with nothing in it.
    EXPECT_EQ(Snapshot(folders.WorkFolder), (std::map<std::string, std::string>{{"tmp", "/"}}));
    EXPECT_EQ(Snapshot(victim.Path()), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
}

TEST_F(FoldersTest, CleanUpNeverFollowsASymlinkedTmpSubfolder)
{
    TempFolder victim;
    victim.Write("keep.txt", "keep");
    // The shared folder is made in advance with the right mode, so that the link is already in
    // place when CreateWorkFolder looks at "tmp".
    fs::create_directories(Shared());
    fs::permissions(Shared(), fs::perms(0700));
    fs::create_directory_symlink(victim.Path(), Shared() + "tmp");

    Folders folders;
    CreateWorkFolder(Roots(), WorkFolderChoice::Shared, folders);
    // A refused "tmp" does not cause the work folder to be refused: there is no fallback here.
    EXPECT_EQ(folders.WorkFolder, Shared());
    EXPECT_TRUE(fs::is_symlink(Shared() + "tmp")) << "a refused tmp is left as it is";
    CleanWorkFolder(folders);
    EXPECT_EQ(Snapshot(victim.Path()), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
}

// What the engine left in the stand-ins for the user's folders goes with
// them; a link in them is removed, never followed.
TEST_F(FoldersTest, CleanUpRemovesTheStandInsForTheUsersFolders)
{
    TempFolder victim;
    victim.Write("keep.txt", "keep");
    Folders folders;
    CreateWorkFolder(Roots(), WorkFolderChoice::Shared, folders);
    // CreateWorkFolder does not set this field, so the test fills it in by hand.
    folders.UserFolderStandIns = Temp.Path() + "websaver-folders-0-abc/";
    Temp.Write("websaver-folders-0-abc/cache/websaver/webkit/entry", "x");
    fs::create_directory_symlink(victim.Path(), folders.UserFolderStandIns + "cache/link");
    CleanWorkFolder(folders);
    EXPECT_FALSE(fs::exists(folders.UserFolderStandIns));
    EXPECT_TRUE(fs::is_directory(folders.WorkFolder));
    EXPECT_EQ(Snapshot(victim.Path()), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
}

TEST_F(FoldersTest, LocateFoldersFixesNamesAndTheSettingsFile)
{
    platform::RegistryStoreFile store(Config.Path());
    const std::string exe = Temp.Write("Savers/Web Saver.scr", "");
    Temp.Write("Savers/Web Saver.002", "[Set]\nWebInterval=4\n");
    Folders folders;
    TSaverSetting setting;
    // Left-over content, to show that the lists are emptied before the settings are read.
    setting.Web = {"stale"};
    StartupState state;

    const IniFile file = LocateFolders(state, exe, Roots(), store, folders, setting);
    EXPECT_EQ(folders.ExeFolder, Temp.Path() + "Savers/");
    EXPECT_EQ(folders.SaverName, "Web Saver");
    EXPECT_EQ(folders.SettingsFile, Temp.Path() + "Savers/Web Saver.002");
    // The default is 0, so reading 4 proves that the file beside the executable was loaded.
    EXPECT_EQ(file.ReadInteger("Set", "WebInterval", 0), 4);
    EXPECT_TRUE(setting.Web.empty());

    // Second round with a package: the name still follows the executable path, but the settings
    // file set beforehand must stay. The path need not exist, since it is only taken apart as
    // text.
    state.PackageFound = true;
    folders.SettingsFile = "/work/set.ini";
    LocateFolders(state, "/s/a.scr.scr", Roots(), store, folders, setting);
    EXPECT_EQ(folders.SaverName, "a");
    EXPECT_EQ(folders.SettingsFile, "/work/set.ini");
}

// One row of the lookup table: which keys exist, what they hold, whether the preferred default
// folder is there, and the folder expected from that.
struct InstallCase {
    const char* Name;
    std::string SaverKeyFile;    // "" = no key
    std::string BuilderKeyFile;  // "" = no key
    bool PreferredFolderExists;
    std::string Expected;        // "%data%" stands for the data folder
};

class InstallFolderTest : public FoldersTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(InstallFolderTest, LooksUpStoreThenDefaults)
{
    const InstallCase& c = GetParam();
    // The store keeps a key as a file whose path is the key's path in small letters, so "Web
    // Saver" is found as "web saver.reg".
    if (!c.SaverKeyFile.empty())
        Config.Write("software/vexel2soft/web saver.reg", c.SaverKeyFile);
    if (!c.BuilderKeyFile.empty())
        Config.Write("software/vexel2soft/vexelpro.reg", c.BuilderKeyFile);
    // Only the preferred folder is ever created. The other default is returned without a check, so
    // the cases expect it though it does not exist.
    if (c.PreferredFolderExists)
        fs::create_directories(Data.Path() + "2vexel/Revizazuzir Ede");
    platform::RegistryStoreFile store(Config.Path());

    std::string expected = c.Expected;
    // The table is built before any fixture exists, so it cannot know the data folder's path. The
    // marker is six characters long, hence substr(6).
    if (expected.starts_with("%data%"))
        expected = Data.Path() + expected.substr(6);
    EXPECT_EQ(LookUpInstallFolder("Web Saver", Roots(), store), expected);
}

// Builds a key file with only a default value, which the format writes as '@'. The value is put in
// as it stands, so one with quotes or backslashes would need escaping first.
const std::string KeyWith(const std::string& value)
{
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexel2Soft\\X]\n@=\"" + value + "\"\n";
}

// The rows follow the order of the search. An empty default value turns into "/", which is too
// short, and leads to a default folder rather than to the builder's key, because the saver's key
// did open. A damaged file does not open as a key, so there the search goes on to the builder's.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallFolderTest,
    testing::Values(
        InstallCase{"SaverKey", KeyWith("/opt/ocean"), KeyWith("/opt/builder"), false, "/opt/ocean/"},
        InstallCase{"BuilderKey", "", KeyWith("/opt/builder"), false, "/opt/builder/"},
        InstallCase{"NoKeyNoFolders", "", "", false, "%data%2vexel/Screensaver/"},
        InstallCase{"NoKeyPreferredFolder", "", "", true, "%data%2vexel/Revizazuzir Ede/"},
        InstallCase{"EmptyDefaultValueFallsBack", KeyWith(""), KeyWith("/opt/builder"), false,
                    "%data%2vexel/Screensaver/"},
        InstallCase{"KeyWithoutDefaultValueFallsBack", "REGEDIT4\n\n[HKEY_CURRENT_USER\\S]\n", "", false,
                    "%data%2vexel/Screensaver/"},
        InstallCase{"DamagedKeyCountsAsAbsent", "garbage", KeyWith("/opt/builder"), false, "/opt/builder/"}),
    [](const testing::TestParamInfo<InstallCase>& info) { return info.param.Name; });

TEST_F(FoldersTest, GuardLockLivesInTheRuntimeFolderOrAPrivateOne)
{
    EXPECT_EQ(GuardLockPath(Roots()), Runtime.Path() + "vexel2softscreensaverweb");
    FolderRoots roots = Roots();
    roots.RuntimeDir.clear();
    const std::string path = GuardLockPath(roots);
    EXPECT_EQ(path, Temp.Path() + "websaver-runtime-" + std::to_string(::getuid()) + "/vexel2softscreensaverweb");
    // Without a runtime folder, the substitute must be created by the call itself, open to its
    // owner alone.
    EXPECT_EQ(ModeOf(fs::path(path).parent_path().string()), 0700u);
}

} // namespace
