/*
 * Pins down how the settings record is filled from INI text and written back. Most tests parse a
 * short text through ReadFrom and look at single fields; a table covers the conversion and
 * clamping rules one line of text at a time. The write tests compare serialized text for order and
 * kept keys, then go through real files in a temporary folder to check the round trip and the
 * refused saves.
 */
#include "startup/SaverSetting.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace websaver;
using websaver::test::ReadFile;
using websaver::test::TempFolder;

namespace {

// Parses the text and fills a fresh record. With the default folder, the licence fallback looks
// for /opt/install/licensetext.txt, so tests that expect an empty licence text count on that file
// being absent.
TSaverSetting ReadFrom(const std::string& text, const std::string& installFolder = "/opt/install/")
{
    TSaverSetting setting;
    ReadSettings(IniFile::Parse(text), installFolder, setting);
    return setting;
}

TEST(SaverSettingTest, EmptyFileGivesEveryDefault)
{
    // No key is present, so the values below come from the record's initialisers, apart from the
    // background path, which is built from the install folder.
    const TSaverSetting s = ReadFrom("");
    EXPECT_EQ(s.WebInterval, 10);
    EXPECT_EQ(s.WebMaxInterval, 20);
    EXPECT_EQ(s.ScrName, "Screensaver Setting");
    EXPECT_EQ(s.CaptionFontColor, 16777215);
    EXPECT_EQ(s.CaptionFontName, "MS Sans Serif");
    EXPECT_EQ(s.ImageSequence, 1);
    EXPECT_EQ(s.WebSequence, 0);
    EXPECT_EQ(s.ImageInterval, 3);
    EXPECT_EQ(s.FlashQuality, 1);
    EXPECT_EQ(s.FlashStopTime, 10);
    EXPECT_EQ(s.Build_BannerImage, "2vexelbanner.jpg");
    EXPECT_EQ(s.Back_Image_Path, "/opt/install/background/");
    EXPECT_TRUE(s.PlayMusic && s.LoopMusic && s.MousePress && s.KeyboardPress && s.WebStopPopup &&
                s.WebHideScrollBar && s.WebFlatBorder && s.WebShowStatus && s.WebSameMonitor &&
                s.ImageSameMonitor && s.FlashPreview && s.VideoShowStatus && s.Back_Mode_UseColor);
    EXPECT_FALSE(s.MouseMove || s.ShowCursor || s.OnlyEscKeyExit || s.WebOffline || s.WebLastPage ||
                 s.MediaPlayerMp3 || s.RandomMusic || s.WebMonitorPages || s.WebAutoScroll);
    EXPECT_TRUE(s.WebSeamless) << "pages change seamlessly unless the file says otherwise";
    EXPECT_EQ(s.WebDesignWidth, 0);
    EXPECT_TRUE(s.Build_LicenseText.empty());
}

// One rule: the INI text to read and a predicate that must hold for the resulting record. Name
// becomes the test's name, so it may contain only letters, digits and underscores and must be
// unique.
struct FieldCase {
    const char* Name;
    std::string Text;
    std::function<bool(const TSaverSetting&)> Holds;
};

class SaverFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(SaverFieldTest, ReadsAsDocumented)
{
    EXPECT_TRUE(GetParam().Holds(ReadFrom(GetParam().Text)));
}

// Numbers may be decimal, "0x" or "$" hex, so 0x1E and $1E both give 30, and text that is no
// number falls back to the default. A byte keeps the low eight bits (258 - 256 = 2), while
// Position is checked at full width. Of two keys differing only in case, the first wins: 4, not 5.
// An empty value means the default for a bool but stays empty for a string.
INSTANTIATE_TEST_SUITE_P(
    Rules, SaverFieldTest,
    testing::Values(
        FieldCase{"PositionSevenClampsToZero", "[Caption]\nPosition=7\n", [](auto& s) { return s.CaptionPosition == 0; }},
        FieldCase{"PositionNegativeClampsToZero", "[Caption]\nPosition=-1\n", [](auto& s) { return s.CaptionPosition == 0; }},
        FieldCase{"PositionFiveKept", "[Caption]\nPosition=5\n", [](auto& s) { return s.CaptionPosition == 5; }},
        FieldCase{"Position257IsNotOne", "[Caption]\nPosition=257\n", [](auto& s) { return s.CaptionPosition == 0; }},
        FieldCase{"ByteKeepsLow8Bits", "[Set]\nWebSequence=258\n", [](auto& s) { return s.WebSequence == 2; }},
        FieldCase{"HexInterval", "[Set]\nWebInterval=0x1E\n", [](auto& s) { return s.WebInterval == 30; }},
        FieldCase{"DollarHexInterval", "[Set]\nWebInterval=$1E\n", [](auto& s) { return s.WebInterval == 30; }},
        FieldCase{"JunkIntervalIsDefault", "[Set]\nWebInterval=abc\n", [](auto& s) { return s.WebInterval == 10; }},
        FieldCase{"EmptyBoolIsDefault", "[Set]\nMousePress=\n", [](auto& s) { return s.MousePress; }},
        FieldCase{"ZeroBoolIsFalse", "[Set]\nMousePress=0\n", [](auto& s) { return !s.MousePress; }},
        FieldCase{"TwoBoolIsTrue", "[Set]\nMouseMove=2\n", [](auto& s) { return s.MouseMove; }},
        FieldCase{"SectionAndKeyCaseIgnored", "[SET]\nwebinterval=4\n[set]\nWebInterval=5\n",
                  [](auto& s) { return s.WebInterval == 4; }},
        FieldCase{"CaptionKeysInCaptionSection", "[Caption]\nX=33\nFontName=Sans\n[Set]\nY=99\n",
                  [](auto& s) { return s.CaptionX == 33 && s.CaptionFontName == "Sans" && s.CaptionY == 10; }},
        FieldCase{"EmptyStringKeptEmpty", "[Set]\nScrName=\n", [](auto& s) { return s.ScrName.empty(); }},
        FieldCase{"WindowsLineEndsGiveNumbers", "[Set]\r\nWebInterval=3\r\nWebLastPage=1\r\n",
                  [](auto& s) { return s.WebInterval == 3 && s.WebLastPage; }},
        FieldCase{"NegativeIntervalNotChecked", "[Set]\nWebInterval=-5\n", [](auto& s) { return s.WebInterval == -5; }},
        FieldCase{"ColourFromHex", "[Caption]\nFontColor=$00FF00\n", [](auto& s) { return s.CaptionFontColor == 0xFF00; }}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.Name; });

TEST(SaverSettingTest, LicenceTextFallsBackToInstallFolderFile)
{
    TempFolder install;
    install.Write("licensetext.txt", "line one\nline two");
    // The fallback text comes back with CR LF line ends and one added after the last line,
    // although the file had bare LF and no final break.
    EXPECT_EQ(ReadFrom("", install.Path()).Build_LicenseText, "line one\r\nline two\r\n");
    // A value in the settings file wins over the folder's file and is not reshaped.
    EXPECT_EQ(ReadFrom("[Set]\nBuild_LicenseText=own\n", install.Path()).Build_LicenseText, "own");
}

TEST(SaverSettingTest, ReadingAgainResetsAbsentKeysButNotLists)
{
    // The record is filled beforehand with values that differ from a fresh one, so a reset can be
    // told from a field left alone.
    TSaverSetting setting;
    setting.Web = {"a.htm"};
    setting.WebInterval = 99;
    setting.OfflinePage = "blackpage.html";
    ReadSettings(IniFile::Parse(""), "/i/", setting);
    EXPECT_EQ(setting.WebInterval, 10);
    EXPECT_EQ(setting.Web, ContentList{"a.htm"});
    EXPECT_EQ(setting.OfflinePage, "blackpage.html");
}

TEST(SaverSettingTest, WriteAddsCaptionSectionInOrderAndKeepsBuilderKeys)
{
    // Author stands for the keys that are read but not stored, and WebInterval for a stored key
    // that already has a place in the file.
    IniFile file = IniFile::Parse("[Set]\nAuthor=Ann\nWebInterval=5\n");
    TSaverSetting setting = ReadFrom("[Set]\nAuthor=Ann\nWebInterval=5\n");
    StoreSettings(setting, file);
    const std::string text = file.Serialize();

    const size_t caption = text.find("[Caption]\n");
    ASSERT_NE(caption, std::string::npos);
    // The section did not exist before, so its text shows the bare write order, ending with the
    // blank line that closes a section.
    EXPECT_EQ(text.substr(caption),
              "[Caption]\nForceHide=0\nPosition=0\nX=10\nY=10\nFontName=MS Sans Serif\nFontSize=9\n"
              "FontColor=16777215\nFontBold=0\nFontItalic=0\nFontUnderline=0\nFontStrikeout=0\n\n");
    // The existing key keeps its place; new ones follow in write order.
    EXPECT_EQ(text.rfind("[Set]\nAuthor=Ann\nWebInterval=5\nImageSize=0\nImageSequence=1\n", 0), 0u);
    EXPECT_EQ(file.Find("Set", "Author"), "Ann");
    // WriteTable has its Caption entries between MusicPath and MouseMove, yet later Set keys still
    // join the existing [Set] section instead of opening a second one.
    EXPECT_LT(text.find("MusicPath="), text.find("[Caption]"));
    EXPECT_LT(text.find("MouseMove="), text.find("WebSameMonitor="));
    EXPECT_NE(text.find("WebSameMonitor=1\nWebMonitorPages=0\nWebSeamless=1\nWebDesignWidth=0\nWebAutoScroll=0\n"),
              std::string::npos);
    // The leading line break matters: BuildWebsite is written, and without the break "Website="
    // would be found inside it.
    EXPECT_EQ(text.find("\nWebsite="), std::string::npos);
    EXPECT_EQ(text.find("\nScrEmail="), std::string::npos);
    EXPECT_EQ(text.find("Build_LicenseText="), std::string::npos);
    EXPECT_NE(text.find("Build_ReadmeText="), std::string::npos);
}

TEST(SaverSettingTest, WrittenFileReadsBackTheSameRecord)
{
    TempFolder folder;
    const std::string path = folder.Write("web.002", "[Set]\r\nWebInterval=5\r\n");
    TSaverSetting setting = ReadFrom("");
    setting.WebInterval = 42;
    setting.WebSequence = 2;
    // The equals sign in the value checks that a line is split at the first one only, so the rest
    // survives the round trip.
    setting.ScrName = "Ocean = pages";
    setting.MouseMove = true;
    setting.CaptionFontColor = 0x123456;
    // Loaded from disk rather than built empty, so that the CR LF line ends of the original are
    // known when it is saved.
    IniFile file = IniFile::Load(path);
    ASSERT_TRUE(WriteSettings(setting, file, path));

    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("\r\nWebInterval=42\r\n"), std::string::npos) << "CR LF line ends are kept";
    // Parsed from the saved bytes into a new record, so nothing can carry over from the one that
    // was written.
    const TSaverSetting back = ReadFrom(saved);
    EXPECT_EQ(back.WebInterval, 42);
    EXPECT_EQ(back.WebSequence, 2);
    EXPECT_EQ(back.ScrName, "Ocean = pages");
    EXPECT_TRUE(back.MouseMove);
    EXPECT_EQ(back.CaptionFontColor, 0x123456);
}

TEST(SaverSettingTest, WriteProtectedOrUnreachableFileStaysAsItWas)
{
    TempFolder folder;
    const std::string path = folder.Write("web.002", "[Set]\nWebInterval=5\n");
    // Leaves the file readable by its owner and takes away every other permission, while the
    // folder's own permissions stay as they are.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    TSaverSetting setting;
    setting.WebInterval = 77;
    IniFile file = IniFile::Load(path);
    EXPECT_FALSE(WriteSettings(setting, file, path));
    EXPECT_EQ(ReadFile(path), "[Set]\nWebInterval=5\n");
    // A failed save does not undo the setting in memory, so the caller can go on using it.
    EXPECT_EQ(setting.WebInterval, 77);

    // The second way to fail: no file is protected here, but the target folder does not exist, so
    // the save itself has to report false.
    IniFile other;
    EXPECT_FALSE(WriteSettings(setting, other, folder.Path() + "missing/folder/web.002"));
}

} // namespace
