/*
 * Checks, on real temporary folders, where the work folder, the settings file, the install folder
 * and the guard lock end up. The fixture stands temporary folders in for the runtime, temp and
 * data roots and passes them in through FolderRoots, while a fourth backs the registry store.
 * Tests that need other roots change their own copy, and tests of cleaning up first call
 * CreateWorkFolder, because CleanWorkFolder works on the Folders value it filled.
 */
#include "startup/Folders.h"

#include "platform/RegistryKeyFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace websaver;
using websaver::test::ModeOf;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

class FoldersTest : public testing::Test {
protected:
    // Gives a fresh value on each call, so a test can clear RuntimeDir without touching the
    // fixture. Config is left out because it goes to RegistryStoreFile instead.
    FolderRoots Roots() const
    {
        return FolderRoots{Runtime.Path(), Temp.Path(), ::getuid(), "/usr/lib/websaver/", Data.Path()};
    }

    TempFolder Runtime;
    TempFolder Temp;
    TempFolder Data;
    TempFolder Config;
};

TEST_F(FoldersTest, WorkFolderIsPrivateUnderTheRuntimeFolder)
{
    Folders folders;
    CreateWorkFolder(Roots(), folders);
    EXPECT_EQ(folders.WorkFolder, Runtime.Path() + "2Vexel/");
    EXPECT_EQ(folders.SystemFolder, "/usr/lib/websaver/");
    EXPECT_FALSE(folders.WorkFolderIsPrivateFallback);
    EXPECT_TRUE(fs::is_directory(folders.WorkFolder + "tmp"));
    EXPECT_EQ(ModeOf(Runtime.Path() + "2Vexel"), 0700u);
    EXPECT_EQ(ModeOf(folders.WorkFolder + "tmp"), 0700u);
}

TEST_F(FoldersTest, WithoutRuntimeFolderTheTempFolderGetsAPerUserName)
{
    FolderRoots roots = Roots();
    roots.RuntimeDir.clear();
    Folders folders;
    CreateWorkFolder(roots, folders);
    // The user id keeps users apart in a shared temp folder: for id 1000 the name is
    // "2Vexel-1000/".
    EXPECT_EQ(folders.WorkFolder, Temp.Path() + "2Vexel-" + std::to_string(::getuid()) + "/");
    EXPECT_EQ(ModeOf(folders.WorkFolder), 0700u);
}

TEST_F(FoldersTest, UntrustworthyWorkFolderIsNeverWrittenThrough)
{
    // Target of the planted link; if it is still empty at the end, nothing was written through the
    // link.
    TempFolder victim;
    struct Plant {
        const char* Name;
        std::function<void(const std::string&)> Make;
    };
    // Each plant takes the usual path with something that must not be used. The open folder gets
    // its mode in a second step, because the umask would take bits away from the mode at creation.
    const std::vector<Plant> plants{
        {"symlink", [&](const std::string& p) { fs::create_directory_symlink(victim.Path(), p); }},
        {"file", [&](const std::string& p) { Runtime.Write("2Vexel", "not a folder"); (void)p; }},
        {"open to others", [&](const std::string& p) { fs::create_directory(p); fs::permissions(p, fs::perms(0777)); }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.Name);
        const std::string usual = Runtime.Path() + "2Vexel";
        // Clears the plant of the round before. For a link this removes the link itself and leaves
        // the victim folder alone.
        fs::remove_all(usual);
        plant.Make(usual);
        // symlink_status looks at the link itself; status would follow it and report a folder.
        const auto before = fs::symlink_status(usual).type();

        Folders folders;
        CreateWorkFolder(Roots(), folders);
        EXPECT_TRUE(folders.WorkFolderIsPrivateFallback);
        // A prefix test: rfind from position 0 gives 0 only if the path starts with this text.
        // What follows the prefix is left open.
        EXPECT_EQ(folders.WorkFolder.rfind(Temp.Path() + "2Vexel-", 0), 0u);
        EXPECT_EQ(ModeOf(folders.WorkFolder), 0700u);
        EXPECT_TRUE(fs::is_directory(folders.WorkFolder + "tmp"));
        // The plant is left as it was found, neither removed nor replaced.
        EXPECT_EQ(fs::symlink_status(usual).type(), before);
        EXPECT_TRUE(fs::is_empty(victim.Path()));

        // The fallback folder belongs to this process alone and goes at exit.
        CleanWorkFolder(folders);
        EXPECT_FALSE(fs::exists(folders.WorkFolder));
    }
}

TEST_F(FoldersTest, CleanWorkFolderEmptiesButKeepsTheFolders)
{
    Folders folders;
    CreateWorkFolder(Roots(), folders);
    Runtime.Write("2Vexel/set.ini", "x");
    Runtime.Write("2Vexel/set.ini~", "x");
    Runtime.Write("2Vexel/tmp/part", "x");
    CleanWorkFolder(folders);
    EXPECT_TRUE(fs::is_directory(folders.WorkFolder + "tmp"));
    EXPECT_TRUE(fs::is_empty(folders.WorkFolder + "tmp"));
    // The one entry left is "tmp", so set.ini and its "~" neighbour are both gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folders.WorkFolder), fs::directory_iterator()), 1);
}

TEST_F(FoldersTest, LocateFoldersFixesNamesAndTheSettingsFile)
{
    platform::RegistryStoreFile store(Config.Path());
    const std::string exe = Temp.Write("Savers/Web Saver.scr", "");
    Temp.Write("Savers/Web Saver.002", "[Set]\nWebInterval=4\n");
    Folders folders;
    TSaverSetting setting;
    // An entry from before the call, to show that LocateFolders empties the setting it is given.
    setting.Web = {"stale"};
    StartupState state;

    const IniFile file = LocateFolders(state, exe, Roots(), store, folders, setting);
    EXPECT_EQ(folders.ExeFolder, Temp.Path() + "Savers/");
    EXPECT_EQ(folders.SaverName, "Web Saver");
    EXPECT_EQ(folders.SettingsFile, Temp.Path() + "Savers/Web Saver.002");
    EXPECT_EQ(file.ReadInteger("Set", "WebInterval", 0), 4);
    EXPECT_TRUE(setting.Web.empty());

    // With a package found, the settings file chosen earlier must be kept, not replaced by the
    // .002 file beside the executable.
    state.PackageFound = true;
    folders.SettingsFile = "/work/set.ini";
    // Both endings come off, so "a.scr.scr" gives the name "a".
    LocateFolders(state, "/s/a.scr.scr", Roots(), store, folders, setting);
    EXPECT_EQ(folders.SaverName, "a");
    EXPECT_EQ(folders.SettingsFile, "/work/set.ini");
}

struct InstallCase {
    const char* Name;
    std::string SaverKeyFile;    // "" = no key
    std::string BuilderKeyFile;  // "" = no key
    bool PreferredFolderExists;
    std::string Expected;        // "%data%" stands for the data folder
};

// FoldersTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class InstallFolderTest : public FoldersTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(InstallFolderTest, LooksUpStoreThenDefaults)
{
    const InstallCase& c = GetParam();
    if (!c.SaverKeyFile.empty())
        Config.Write("software/vexel2soft/web saver.reg", c.SaverKeyFile);
    if (!c.BuilderKeyFile.empty())
        Config.Write("software/vexel2soft/vexelpro.reg", c.BuilderKeyFile);
    if (c.PreferredFolderExists)
        fs::create_directories(Data.Path() + "2vexel/Revizazuzir Ede");
    platform::RegistryStoreFile store(Config.Path());

    std::string expected = c.Expected;
    // The rows are built before the fixture's folders exist and cannot hold their paths. The six
    // characters of the placeholder are exchanged for the real one here.
    if (expected.starts_with("%data%"))
        expected = Data.Path() + expected.substr(6);
    EXPECT_EQ(LookUpInstallFolder("Web Saver", Roots(), store), expected);
}

const std::string KeyWith(const std::string& value)
{
    // "@" is the default value of a key in the REGEDIT4 text format.
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexel2Soft\\X]\n@=\"" + value + "\"\n";
}

// The saver's key is tried first, then the builder's, then the data folder. A readable saver key
// ends the search even if its default value is empty: that row gives the Screensaver folder
// although the builder key says /opt/builder. A damaged key counts as absent, so there the builder
// key is used.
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
    // Asking for the path also creates the private folder around it, as its mode can be read right
    // after the call.
    EXPECT_EQ(ModeOf(fs::path(path).parent_path().string()), 0700u);
}

} // namespace
