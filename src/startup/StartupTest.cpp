/*
 * Checks the choice of what a start does against a table of states, and the loading sequence
 * against real files in a temporary folder. The table rows feed one parameterised test that
 * touches no disk. The loading tests build a temporary root with a file-backed registry store
 * under it, run LoadSaver without a payload and read the results off the SaverProcess.
 */
#include "startup/Startup.h"

#include "platform/posix/RegistryKeyFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace websaver;
using websaver::test::TempFolder;

namespace {

// One row of the table: the state to set, the answer the preview callback gives if asked, and the
// two expected results. Name becomes part of the test's name, so it must be unique and free of
// spaces and punctuation.
struct DispatchCase {
    const char* Name;
    int32_t RunMode;
    bool RunAsExe;
    int32_t Parent;
    bool StaticPreview;
    ModeAction Expected;
    bool ReturnsToWindow;
};

class DispatchTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, ChoosesTheWindowOfTheMode)
{
    const DispatchCase& c = GetParam();
    StartupState state;
    state.RunMode = c.RunMode;
    state.RunAsExe = c.RunAsExe;
    state.ParentWindowHandle = c.Parent;
    // Nonzero in every row, so RunMode and RunAsExe alone decide whether the window is given back.
    state.ReturnWindow = 0x400001;
    bool asked = false;
    EXPECT_EQ(ChooseModeAction(state,
                               [&] {
                                   asked = true;
                                   return c.StaticPreview;
                               }),
              c.Expected);
    // Only the preview may take its picture out of the package.
    EXPECT_EQ(asked, !c.RunAsExe && c.RunMode == RunModePreview);
    EXPECT_EQ(ShouldReturnToWindow(state), c.ReturnsToWindow);
}

// RunMode is written as the plain RunModeValue numbers 1 to 5. The rows with RunAsExe set pair it
// with modes 2 to 5 to show that it overrides them.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchTest,
    testing::Values(
        DispatchCase{"NoArgumentsConfigure", 1, false, 0, false, ModeAction::SettingsDialog, false},
        DispatchCase{"SlashCConfigure", 2, false, 0, false, ModeAction::SettingsDialog, false},
        DispatchCase{"Run", 3, false, 0, false, ModeAction::WebWindow, true},
        DispatchCase{"PreviewStatic", 4, false, 1234, true, ModeAction::StaticPreview, false},
        DispatchCase{"PreviewName", 4, false, 1234, false, ModeAction::NamePreview, false},
        DispatchCase{"Password", 5, false, 1234, false, ModeAction::PasswordChange, false},
        DispatchCase{"PasswordWithoutWindow", 5, false, 0, false, ModeAction::Nothing, false},
        DispatchCase{"ExeRunsWhateverTheMode", 2, true, 0, false, ModeAction::WebWindow, false},
        DispatchCase{"ExeBeatsPassword", 5, true, 77, false, ModeAction::WebWindow, false},
        DispatchCase{"ExeInRunModeDoesNotReturn", 3, true, 0, false, ModeAction::WebWindow, false},
        DispatchCase{"ExePreviewRunsTheWebDisplay", 4, true, 1234, true, ModeAction::WebWindow, false},
        DispatchCase{"PreviewWithoutWindow", 4, false, 0, false, ModeAction::NamePreview, false}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.Name; });

TEST(StartupTest, LoadSaverReadsTheSettingsNextToTheExecutable)
{
    TempFolder root;
    const std::string exe = root.Write("savers/ocean.scr", "");
    // Both settings differ from their defaults, 7 against 10 and on against off, so the test fails
    // if the file is not read.
    root.Write("savers/ocean.002", "[Set]\r\nWebInterval=7\r\nMediaPlayerMp3=1\r\n[Web]\r\na.htm=1\r\n");
    const FolderRoots roots{root.Path() + "run/", root.Path() + "tmp/", ::getuid(), "/lib/", root.Path() + "data/"};
    platform::RegistryStoreFile store(root.Path() + "config/");

    SaverProcess process;
    LoadSaver(process, exe, roots, store, nullptr);
    EXPECT_EQ(process.Folder.SaverName, "ocean");
    EXPECT_EQ(process.Setting.WebInterval, 7);
    EXPECT_TRUE(process.Music.UseMciForMp3);
    EXPECT_EQ(process.SettingsFile.SectionKeys("Web"), std::vector<std::string>{"a.htm"});
    EXPECT_EQ(process.Setting.Back_Image_Path, root.Path() + "data/2vexel/Screensaver/background/");
}

// The user's choices count for a packaged saver only, whose settings file is
// unpacked afresh at every start; a saver beside its settings file keeps them
// there.
TEST(StartupTest, UserChoicesAreLaidOverThePackageOnly)
{
    // Each pass has its own folder, store and process, so nothing carries over from the unpackaged
    // pass.
    for (const bool packaged : {false, true}) {
        TempFolder root;
        const std::string exe = root.Write("savers/ocean.scr", "");
        const std::string settings = root.Write("savers/ocean.002", "[Set]\r\nWebInterval=7\r\nPlayMusic=1\r\n");
        const FolderRoots roots{root.Path() + "run/", root.Path() + "tmp/", ::getuid(), "/lib/", root.Path() + "data/"};
        platform::RegistryStoreFile store(root.Path() + "config/");
        // Both stored values contradict the file, 30 against 7 and 0 against 1, so each result
        // shows which source won.
        store.OpenOrCreate("Software\\Vexel2Soft\\ocean.scr")->SetDword("WebInterval", 30);
        store.OpenOrCreate("Software\\Vexel2Soft\\ocean.scr")->SetDword("PlayMusic", 0);

        SaverProcess process;
        // No PackageReader runs here, so the test itself sets the package flag, the saver kind and
        // the settings path before LoadSaver.
        process.Start.PackageFound = packaged;
        process.Start.SaverKind = SaverKindWeb;
        process.Folder.SettingsFile = settings;
        LoadSaver(process, exe, roots, store, nullptr);
        EXPECT_EQ(process.Setting.WebInterval, packaged ? 30 : 7) << packaged;
        EXPECT_EQ(process.Setting.PlayMusic, !packaged) << packaged;
    }
}

// Neither nothing.scr nor a settings file is written, yet LoadSaver must finish and leave the
// default values.
TEST(StartupTest, MissingSettingsFileGivesDefaults)
{
    TempFolder root;
    const FolderRoots roots{root.Path(), root.Path(), ::getuid(), "/lib/", root.Path()};
    platform::RegistryStoreFile store(root.Path() + "config/");
    SaverProcess process;
    LoadSaver(process, root.Path() + "nothing.scr", roots, store, nullptr);
    EXPECT_EQ(process.Setting.WebInterval, 10);
    EXPECT_FALSE(process.Music.UseMciForMp3);
}

} // namespace
