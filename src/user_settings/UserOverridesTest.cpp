/*
 * Checks how stored values are laid over a TSaverSetting and written back, mostly against an
 * in-memory store that also shows which names were set and in what order. Reading is driven by a
 * table: each case fills one key, reads it, and compares the result with a default record that has
 * only the expected changes made. Whole records are compared through their settings-file text, so
 * a field changed by mistake shows as well. Two further tests, left out on Windows, go through key
 * files on disk in a temporary folder.
 */
#include "user_settings/UserOverrides.h"

#ifndef _WIN32
#include "platform/posix/RegistryKeyFile.h"
#endif
#include "TempFolder.h"
#include "user_settings/FakeRegistry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace websaver;
using websaver::test::FakeRegistryStore;
using websaver::test::TempFolder;

namespace {

const std::string Exe = "/opt/savers/Ocean Pages.scr";
const std::string Key = "Software\\Vexel2Soft\\Ocean Pages.scr";

// Every field the settings file holds, as text: two records that write the
// same file are the same for everything the store can change.
std::string FileOf(const TSaverSetting& setting)
{
    IniFile file;
    StoreSettings(setting, file);
    return file.Serialize();
}

struct ReadCase {
    const char* Name;
    uint8_t SaverKind;
    // An empty map still makes an existing key, since the test assigns it to Keys; the missing key
    // has a test of its own.
    FakeRegistryStore::Values Stored;
    // What the stored values change in a record of defaults.
    std::function<void(TSaverSetting&)> Changes;
};

class ReadUserOverridesTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadUserOverridesTest, LaysTheStoredValuesOverTheSettings)
{
    const ReadCase& c = GetParam();
    FakeRegistryStore store;
    store.Keys[Key] = c.Stored;
    TSaverSetting setting;
    ReadUserOverrides(store, Exe, c.SaverKind, setting);

    // Starts from the same defaults as the record that was read, so whatever Changes does not
    // touch must have stayed at its default.
    TSaverSetting expected;
    c.Changes(expected);
    EXPECT_EQ(FileOf(setting), FileOf(expected));
    EXPECT_TRUE(store.SetNames.empty()) << "reading wrote to the store";
}

using F = FakeRegistryStore;

// SaverKind 0 reads the image group, 1 flash, 2 video and 3 web; another number has no group. 258
// is 0x102, so the one-byte WebSequence becomes 2, while 0xFFFFFFFF in the 32-bit WebInterval
// reads as -1. A stored 0 for the inverted CaptionForceHide gives true, since (0 != 0) != true. In
// the binary case WebSequence stands before WebInterval in the table and is kept, and WebOffline
// after it is not reached. The case names become test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadUserOverridesTest,
    testing::Values(
        ReadCase{"EmptyKeyChangesNothing", 3, {}, [](TSaverSetting&) {}},
        ReadCase{"OnlyTheIntervalChangesOnlyTheInterval", 3, {{"WebInterval", F::Dword(30)}},
                 [](TSaverSetting& s) { s.WebInterval = 30; }},
        ReadCase{"SequenceKeepsTheLowByte", 3, {{"WebSequence", F::Dword(258)}},
                 [](TSaverSetting& s) { s.WebSequence = 2; }},
        ReadCase{"SequenceShuffle", 3, {{"WebSequence", F::Dword(1)}}, [](TSaverSetting& s) { s.WebSequence = 1; }},
        ReadCase{"NegativeInterval", 3, {{"WebInterval", F::Dword(0xFFFFFFFF)}},
                 [](TSaverSetting& s) { s.WebInterval = -1; }},
        ReadCase{"MusicTurnedOffForTheWeb", 3, {{"PlayMusic", F::Dword(0)}},
                 [](TSaverSetting& s) { s.PlayMusic = false; }},
        ReadCase{"AnyNonZeroFlagIsTrue", 3, {{"MouseMoveExit", F::Dword(7)}, {"WebOffline", F::Dword(0x100)}},
                 [](TSaverSetting& s) {
                     // A flag is compared with zero as a whole number: 0x100 counts as true
                     // although its low byte is 0.
                     s.MouseMove = true;
                     s.WebOffline = true;
                 }},
        ReadCase{"EveryWebValue", 3,
                 {{"MouseMoveExit", F::Dword(1)}, {"MousePressExit", F::Dword(0)}, {"KeyboardPressExit", F::Dword(0)},
                  {"ShowCursor", F::Dword(1)}, {"OnlyEscKeyExit", F::Dword(1)}, {"WebSequence", F::Dword(1)},
                  {"WebInterval", F::Dword(45)}, {"WebOffline", F::Dword(1)}, {"WebHideScrollBar", F::Dword(0)},
                  {"WebFlatBorder", F::Dword(0)}, {"WebStopPopup", F::Dword(0)}, {"WebShowStatus", F::Dword(0)},
                  {"WebLastPage", F::Dword(1)}, {"PlayMusic", F::Dword(0)}, {"WebMonitorPages", F::Dword(1)},
                  {"ImageInterval", F::Dword(9)}},
                 [](TSaverSetting& s) {
                     // ImageInterval is stored as well, but kind 3 never asks for it, so it has no
                     // line here.
                     s.MouseMove = true;
                     s.MousePress = false;
                     s.KeyboardPress = false;
                     s.ShowCursor = true;
                     s.OnlyEscKeyExit = true;
                     s.WebSequence = 1;
                     s.WebInterval = 45;
                     s.WebOffline = true;
                     s.WebHideScrollBar = false;
                     s.WebFlatBorder = false;
                     s.WebStopPopup = false;
                     s.WebShowStatus = false;
                     s.WebLastPage = true;
                     s.PlayMusic = false;
                     s.WebMonitorPages = true;
                 }},
        ReadCase{"StringValueStopsTheReadingThere", 3,
                 {{"MouseMoveExit", F::Dword(1)}, {"MousePressExit", F::Dword(0)},
                  {"KeyboardPressExit", F::String("0")}, {"ShowCursor", F::Dword(1)}, {"WebInterval", F::Dword(99)}},
                 [](TSaverSetting& s) {
                     // Values are asked for in the order of the group table, not of the map. The
                     // string is met third, so the two flags before it are kept, ShowCursor after
                     // it is not read, and the web group with its WebInterval is not started.
                     s.MouseMove = true;
                     s.MousePress = false;
                 }},
        ReadCase{"BinaryValueInTheWebGroupStopsThere", 3,
                 {{"WebSequence", F::Dword(1)}, {"WebInterval", F::Binary(std::string("\x1e\0\0\0", 4))},
                  {"WebOffline", F::Dword(1)}},
                 [](TSaverSetting& s) { s.WebSequence = 1; }},
        ReadCase{"InvertedFlagZeroSetsTheImageField", 0, {{"CaptionForceHide", F::Dword(0)}},
                 [](TSaverSetting& s) { s.CaptionForceHide = true; }},
        ReadCase{"InvertedFlagIsNotReadForTheWeb", 3, {{"CaptionForceHide", F::Dword(0)}}, [](TSaverSetting&) {}},
        ReadCase{"ImageGroup", 0,
                 {{"BackgroundColor", F::Dword(0xFF8000)}, {"ImageSize", F::Dword(0x203)},
                  {"ImageSequence", F::Dword(0)}, {"EffectSpeed2", F::Dword(5)}, {"PlayMusic", F::Dword(0)},
                  {"WebInterval", F::Dword(99)}},
                 [](TSaverSetting& s) {
                     // The colour fills a 32-bit field and keeps all its bits, while the one-byte
                     // ImageSize keeps only the 3 of 0x203. The stored WebInterval belongs to
                     // another kind and is ignored.
                     s.BackgroundColor = 0xFF8000;
                     s.ImageSize = 3;
                     s.ImageSequence = 0;
                     s.EffectSpeed2 = 5;
                     s.PlayMusic = false;
                 }},
        ReadCase{"FlashGroup", 1,
                 {{"FlashSequence", F::Dword(0x102)}, {"FlashSize", F::Dword(2)}, {"FlashQuality", F::Dword(3)},
                  {"FlashColor", F::Dword(255)}, {"FlashDownloadTime", F::Dword(60)}, {"FlashMute", F::Dword(1)},
                  {"PlayMusic", F::Dword(0)}},
                 [](TSaverSetting& s) {
                     // 0x102 keeps its low byte, 2. PlayMusic is listed in the image and web
                     // groups only, so the stored 0 must not change it here.
                     s.FlashSequence = 2;
                     s.FlashSize = 2;
                     s.FlashQuality = 3;
                     s.FlashColor = 255;
                     s.FlashDownloadTime = 60;
                     s.FlashMute = true;
                 }},
        ReadCase{"VideoGroup", 2,
                 {{"VideoSequence", F::Dword(1)}, {"VideoSize", F::Dword(1)}, {"VideoMute", F::Dword(1)},
                  {"VideoDownloadTime", F::Dword(5)}, {"VideoShowStatus", F::Dword(0)}},
                 [](TSaverSetting& s) {
                     s.VideoSequence = 1;
                     s.VideoSize = 1;
                     s.VideoMute = true;
                     s.VideoDownloadTime = 5;
                     // A stored 0 turns an ordinary flag off; only an inverted entry would make it
                     // true.
                     s.VideoShowStatus = false;
                 }},
        ReadCase{"UnknownKindReadsTheExitConditionsOnly", 9,
                 {{"ShowCursor", F::Dword(1)}, {"WebInterval", F::Dword(99)}, {"ImageInterval", F::Dword(9)}},
                 [](TSaverSetting& s) { s.ShowCursor = true; }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.Name; });

// Only the part after the last slash enters the key path, with its spaces and letter case
// unchanged.
TEST(UserOverridesTest, KeyIsNamedAfterTheExecutableFile)
{
    EXPECT_EQ(UserOverridesKeyPath("/opt/savers/Ocean Pages.scr"), "Software\\Vexel2Soft\\Ocean Pages.scr");
    EXPECT_EQ(UserOverridesKeyPath("/home/u/OCEAN.SCR"), "Software\\Vexel2Soft\\OCEAN.SCR");
}

TEST(UserOverridesTest, MissingKeyIsNeitherReadNorCreated)
{
    FakeRegistryStore store;
    TSaverSetting setting;
    ReadUserOverrides(store, Exe, 3, setting);
    // Still empty, which shows that reading opens the key with OpenExisting; OpenOrCreate would
    // have added the path.
    EXPECT_TRUE(store.Keys.empty());
    EXPECT_EQ(FileOf(setting), FileOf(TSaverSetting{}));
}

// Five exit conditions and then thirteen web options make the eighteen, written whether or not
// they differ from the defaults.
TEST(UserOverridesTest, WritesTheEighteenValuesInOrder)
{
    FakeRegistryStore store;
    // A value the program does not know must survive the writing, so the key is updated in place
    // and not cleared first.
    store.Keys[Key]["Other"] = F::String("kept");
    TSaverSetting setting;
    setting.MouseMove = true;
    setting.KeyboardPress = false;
    setting.WebSequence = 2;
    // The store holds unsigned numbers: -3 is written as 0xFFFFFFFD, and reading casts it back to
    // -3.
    setting.WebInterval = -3;
    setting.WebLastPage = true;
    setting.PlayMusic = false;
    // An image option, set here to show that it is not written: its name is missing from the order
    // below.
    setting.CaptionForceHide = true;
    setting.WebMonitorPages = true;
    setting.WebSeamless = false;
    setting.WebDesignWidth = 1920;
    setting.WebAutoScroll = true;
    WriteUserOverrides(store, Exe, setting);

    const std::vector<std::string> order = {"MouseMoveExit", "MousePressExit", "KeyboardPressExit", "ShowCursor",
                                            "OnlyEscKeyExit", "WebSequence", "WebInterval", "WebOffline",
                                            "WebHideScrollBar", "WebFlatBorder", "WebStopPopup", "WebShowStatus",
                                            "WebLastPage", "PlayMusic", "WebMonitorPages", "WebSeamless",
                                            "WebDesignWidth", "WebAutoScroll"};
    // The order is taken from SetNames because the map of values sorts by name and would hide it.
    EXPECT_EQ(store.SetNames, order);
    const FakeRegistryStore::Values& values = store.Keys.at(Key);
    // The eighteen written values and the one that was there before.
    EXPECT_EQ(values.size(), 19u);
    const std::map<std::string, uint32_t> expected = {
        {"MouseMoveExit", 1},     {"MousePressExit", 1}, {"KeyboardPressExit", 0},  {"ShowCursor", 0},
        {"OnlyEscKeyExit", 0},    {"WebSequence", 2},    {"WebInterval", 0xFFFFFFFD}, {"WebOffline", 0},
        {"WebHideScrollBar", 1},  {"WebFlatBorder", 1},  {"WebStopPopup", 1},       {"WebShowStatus", 1},
        {"WebLastPage", 1},       {"PlayMusic", 0},      {"WebMonitorPages", 1},    {"WebSeamless", 0},
        {"WebDesignWidth", 1920}, {"WebAutoScroll", 1}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(values.at(name).Type, RegistryValueType::Dword) << name;
        EXPECT_EQ(values.at(name).Dword, value) << name;
    }
    EXPECT_EQ(values.at("Other").Data, "kept");
}

TEST(UserOverridesTest, ValueThatCannotBeSetStopsTheWritingWithItsName)
{
    FakeRegistryStore store;
    // The sixth name to be written and the first of the web group, so the failure comes after the
    // whole common group has been stored.
    store.FailingValue = "WebSequence";
    try {
        WriteUserOverrides(store, Exe, TSaverSetting{});
        FAIL() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for 'WebSequence'");
    }
    // The refused name is the last one tried, so the exception ended the loop and WebInterval was
    // not attempted.
    EXPECT_EQ(store.SetNames.back(), "WebSequence");
    // The five exit conditions stay stored: a failed writing is not rolled back.
    EXPECT_EQ(store.Keys.at(Key).size(), 5u);
}

TEST(UserOverridesTest, KeyThatCannotBeCreatedIsReportedForTheFirstValue)
{
    FakeRegistryStore store;
    store.CanCreate = false;
    try {
        WriteUserOverrides(store, Exe, TSaverSetting{});
        FAIL() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for 'MouseMoveExit'");
    }
    // The error is thrown before any SetDword; its message borrows the name of the first table
    // entry.
    EXPECT_TRUE(store.SetNames.empty());
}

// The real store on Linux is the key file; Windows' registry store has tests
// of its own (platform/win32).
#ifndef _WIN32
// Through the real store: a damaged key file is reported and kept byte for
// byte, never replaced by the new choices.
TEST(UserOverridesTest, DamagedKeyFileIsReportedAndKept)
{
    TempFolder root;
    // The number after dword: has to be hexadecimal, which xyz is not.
    const std::string damaged = "REGEDIT4\n\n[K]\n\"WebInterval\"=dword:xyz\n";
    const std::string file = root.Write("software/vexel2soft/ocean.scr.reg", damaged);
    platform::RegistryStoreFile store(root.Path());
    EXPECT_THROW(WriteUserOverrides(store, "/a/ocean.scr", TSaverSetting{}), RegistryError);
    EXPECT_EQ(test::ReadFile(file), damaged);
}

// Through the real store: what OK writes is what the next start reads, and
// each file name of the saver keeps its own choices.
TEST(UserOverridesTest, ChoicesOutlastTheRunPerFileName)
{
    TempFolder root;
    platform::RegistryStoreFile store(root.Path());
    TSaverSetting chosen;
    // The fields changed here are all among the written ones. An image or video option would not
    // come back, and the comparison of whole records below would fail.
    chosen.WebSequence = 1;
    chosen.WebInterval = 77;
    chosen.OnlyEscKeyExit = true;
    chosen.WebOffline = true;
    WriteUserOverrides(store, "/a/ocean.scr", chosen);

    TSaverSetting again;
    // Another folder but the same file name, hence the same key.
    ReadUserOverrides(store, "/b/ocean.scr", 3, again);
    EXPECT_EQ(FileOf(again), FileOf(chosen));

    TSaverSetting otherName;
    // This file name has no key yet, so nothing is read and the defaults remain.
    ReadUserOverrides(store, "/a/ocean-copy.scr", 3, otherName);
    EXPECT_EQ(FileOf(otherName), FileOf(TSaverSetting{}));
}
#endif

} // namespace
