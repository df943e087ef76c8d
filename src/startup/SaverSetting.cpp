/*
 * Moves a saver's settings between the in-memory INI file and the TSaverSetting record by walking
 * two tables that pair a section and key with a pointer to a record member. Reading resets each
 * listed field to its default, lets the file override it, and then applies the rules that need
 * more than one plain lookup. Writing walks a second, shorter table in its own order, so some keys
 * are read but not stored. The type of the member pointer picks the conversion, which means a new
 * setting needs table entries and an initialiser but no new read or write code.
 */
#include "startup/SaverSetting.h"

#include "startup/FileHelpers.h"
#include "system/Files.h"

#include <array>
#include <string_view>
#include <variant>

namespace websaver {

namespace {

using S = TSaverSetting;
using FieldRef = std::variant<bool S::*, uint8_t S::*, int32_t S::*, std::string S::*>;

// One settings-file key and the field it fills. The default lives in the
// field's initialiser; Back_Image_Path alone takes its default from the
// install folder.
struct SettingEntry {
    // Section and Key are views that own no text. They must refer to storage that outlives the
    // tables, as the string literals used here do.
    std::string_view Section;
    std::string_view Key;
    // The alternative held here decides how the key is parsed and printed. Changing a field's type
    // in the record therefore changes its file handling too, and a type outside the four
    // alternatives does not compile until FieldRef and both visitors know it.
    FieldRef Field;
};

// Section names shared by both tables. A key belongs to its section, so "X" and "Y" are looked up
// under Caption and the same keys under Set have no effect.
constexpr std::string_view Set = "Set";
constexpr std::string_view Caption = "Caption";

// Read order: the order of the record.
const std::array ReadTable = {
    SettingEntry{Set, "ImageSize", &S::ImageSize},
    SettingEntry{Set, "AllowReverseTransition", &S::AllowReverseTransition},
    SettingEntry{Set, "ClearOldImage", &S::ClearOldImage},
    SettingEntry{Set, "ImageInterval", &S::ImageInterval},
    SettingEntry{Set, "BackgroundColor", &S::BackgroundColor},
    SettingEntry{Set, "PicturePath", &S::PicturePath},
    SettingEntry{Set, "PlayMusic", &S::PlayMusic},
    SettingEntry{Set, "RandomMusic", &S::RandomMusic},
    SettingEntry{Set, "LoopMusic", &S::LoopMusic},
    SettingEntry{Set, "MusicPath", &S::MusicPath},
    SettingEntry{Set, "EffectSpeed2", &S::EffectSpeed2},
    SettingEntry{Caption, "ForceHide", &S::CaptionForceHide},
    SettingEntry{Caption, "Position", &S::CaptionPosition},
    SettingEntry{Caption, "X", &S::CaptionX},
    SettingEntry{Caption, "Y", &S::CaptionY},
    SettingEntry{Caption, "FontName", &S::CaptionFontName},
    SettingEntry{Caption, "FontSize", &S::CaptionFontSize},
    SettingEntry{Caption, "FontColor", &S::CaptionFontColor},
    SettingEntry{Caption, "FontBold", &S::CaptionFontBold},
    SettingEntry{Caption, "FontItalic", &S::CaptionFontItalic},
    SettingEntry{Caption, "FontUnderline", &S::CaptionFontUnderline},
    SettingEntry{Caption, "FontStrikeout", &S::CaptionFontStrikeout},
    SettingEntry{Set, "MouseMove", &S::MouseMove},
    SettingEntry{Set, "MousePress", &S::MousePress},
    SettingEntry{Set, "KeyboardPress", &S::KeyboardPress},
    SettingEntry{Set, "ShowCursor", &S::ShowCursor},
    SettingEntry{Set, "OnlyEscKeyExit", &S::OnlyEscKeyExit},
    SettingEntry{Set, "FlashSize", &S::FlashSize},
    SettingEntry{Set, "FlashQuality", &S::FlashQuality},
    SettingEntry{Set, "FlashColor", &S::FlashColor},
    SettingEntry{Set, "FlashMute", &S::FlashMute},
    SettingEntry{Set, "FlashStopTime", &S::FlashStopTime},
    SettingEntry{Set, "FlashDownloadTime", &S::FlashDownloadTime},
    SettingEntry{Set, "FlashPreview", &S::FlashPreview},
    SettingEntry{Set, "VideoSize", &S::VideoSize},
    SettingEntry{Set, "VideoMute", &S::VideoMute},
    SettingEntry{Set, "VideoDownloadTime", &S::VideoDownloadTime},
    SettingEntry{Set, "VideoShowStatus", &S::VideoShowStatus},
    SettingEntry{Set, "VideoPreview", &S::VideoPreview},
    SettingEntry{Set, "WebImage", &S::WebImage},
    SettingEntry{Set, "WebSound", &S::WebSound},
    SettingEntry{Set, "WebVideo", &S::WebVideo},
    SettingEntry{Set, "WebScript", &S::WebScript},
    SettingEntry{Set, "WebActiveX", &S::WebActiveX},
    SettingEntry{Set, "WebOffline", &S::WebOffline},
    SettingEntry{Set, "WebHideScrollBar", &S::WebHideScrollBar},
    SettingEntry{Set, "WebFlatBorder", &S::WebFlatBorder},
    SettingEntry{Set, "WebStopPopup", &S::WebStopPopup},
    SettingEntry{Set, "WebInterval", &S::WebInterval},
    SettingEntry{Set, "WebMaxInterval", &S::WebMaxInterval},
    SettingEntry{Set, "WebShowStatus", &S::WebShowStatus},
    SettingEntry{Set, "WebLastPage", &S::WebLastPage},
    SettingEntry{Set, "ScrName", &S::ScrName},
    SettingEntry{Set, "RandomPosition", &S::RandomPosition},
    SettingEntry{Set, "BuildName", &S::BuildName},
    SettingEntry{Set, "BuildAuthor", &S::BuildAuthor},
    SettingEntry{Set, "BuildWebsite", &S::BuildWebsite},
    SettingEntry{Set, "BuildEmail", &S::BuildEmail},
    SettingEntry{Set, "IconFile", &S::IconFile},
    SettingEntry{Set, "ImageEncrypt", &S::ImageEncrypt},
    SettingEntry{Set, "Hide2VexelText", &S::Hide2VexelText},
    SettingEntry{Set, "Build_NotCreateIcons", &S::Build_NotCreateIcons},
    SettingEntry{Set, "Build_DisableSetupPrompt", &S::Build_DisableSetupPrompt},
    SettingEntry{Set, "NoUserSetting", &S::NoUserSetting},
    SettingEntry{Set, "Back_Mode_UseColor", &S::Back_Mode_UseColor},
    SettingEntry{Set, "Back_Image_UseTiled", &S::Back_Image_UseTiled},
    SettingEntry{Set, "Back_Image_Filename", &S::Back_Image_Filename},
    SettingEntry{Set, "Back_Image_Path", &S::Back_Image_Path},
    SettingEntry{Set, "Author", &S::Author},
    SettingEntry{Set, "Website", &S::Website},
    SettingEntry{Set, "ScrEmail", &S::ScrEmail},
    SettingEntry{Set, "MediaPlayerMp3", &S::MediaPlayerMp3},
    SettingEntry{Set, "TransparentMode", &S::TransparentMode},
    SettingEntry{Set, "TransparentModeColor", &S::TransparentModeColor},
    SettingEntry{Set, "ShowSplash", &S::ShowSplash},
    SettingEntry{Set, "SplashImage", &S::SplashImage},
    SettingEntry{Set, "ImageSameMonitor", &S::ImageSameMonitor},
    SettingEntry{Set, "FlashSameMonitor", &S::FlashSameMonitor},
    SettingEntry{Set, "VideoSameMonitor", &S::VideoSameMonitor},
    SettingEntry{Set, "WebSameMonitor", &S::WebSameMonitor},
    SettingEntry{Set, "WebMonitorPages", &S::WebMonitorPages},
    SettingEntry{Set, "WebSeamless", &S::WebSeamless},
    SettingEntry{Set, "WebDesignWidth", &S::WebDesignWidth},
    SettingEntry{Set, "WebAutoScroll", &S::WebAutoScroll},
    SettingEntry{Set, "ImageSequence", &S::ImageSequence},
    SettingEntry{Set, "FlashSequence", &S::FlashSequence},
    SettingEntry{Set, "VideoSequence", &S::VideoSequence},
    SettingEntry{Set, "WebSequence", &S::WebSequence},
    SettingEntry{Set, "Build_UseBanner", &S::Build_UseBanner},
    SettingEntry{Set, "Build_HideTitle", &S::Build_HideTitle},
    SettingEntry{Set, "Build_BannerTips", &S::Build_BannerTips},
    SettingEntry{Set, "Build_BannerURL", &S::Build_BannerURL},
    SettingEntry{Set, "Build_BannerImage", &S::Build_BannerImage},
    SettingEntry{Set, "Build_UseStaticPreview", &S::Build_UseStaticPreview},
    SettingEntry{Set, "Build_StaticImage", &S::Build_StaticImage},
    SettingEntry{Set, "Build_ShowInstallLicense", &S::Build_ShowInstallLicense},
    SettingEntry{Set, "Build_ReadmeText", &S::Build_ReadmeText},
    SettingEntry{Set, "Build_LicenseText", &S::Build_LicenseText},
};

// Write order of the fields that are written back. Keys the builder alone
// uses (Author, Website, ScrEmail, the Build_ banner and licence keys) are not
// in it: the save keeps whatever the file held for them.
const std::array WriteTable = {
    SettingEntry{Set, "ImageSize", &S::ImageSize},
    SettingEntry{Set, "ImageSequence", &S::ImageSequence},
    SettingEntry{Set, "FlashSequence", &S::FlashSequence},
    SettingEntry{Set, "VideoSequence", &S::VideoSequence},
    SettingEntry{Set, "WebSequence", &S::WebSequence},
    SettingEntry{Set, "AllowReverseTransition", &S::AllowReverseTransition},
    SettingEntry{Set, "ClearOldImage", &S::ClearOldImage},
    SettingEntry{Set, "PlayMusic", &S::PlayMusic},
    SettingEntry{Set, "RandomMusic", &S::RandomMusic},
    SettingEntry{Set, "LoopMusic", &S::LoopMusic},
    SettingEntry{Set, "ImageInterval", &S::ImageInterval},
    SettingEntry{Set, "BackgroundColor", &S::BackgroundColor},
    SettingEntry{Set, "EffectSpeed2", &S::EffectSpeed2},
    SettingEntry{Set, "PicturePath", &S::PicturePath},
    SettingEntry{Set, "MusicPath", &S::MusicPath},
    SettingEntry{Caption, "ForceHide", &S::CaptionForceHide},
    SettingEntry{Caption, "Position", &S::CaptionPosition},
    SettingEntry{Caption, "X", &S::CaptionX},
    SettingEntry{Caption, "Y", &S::CaptionY},
    SettingEntry{Caption, "FontName", &S::CaptionFontName},
    SettingEntry{Caption, "FontSize", &S::CaptionFontSize},
    SettingEntry{Caption, "FontColor", &S::CaptionFontColor},
    SettingEntry{Caption, "FontBold", &S::CaptionFontBold},
    SettingEntry{Caption, "FontItalic", &S::CaptionFontItalic},
    SettingEntry{Caption, "FontUnderline", &S::CaptionFontUnderline},
    SettingEntry{Caption, "FontStrikeout", &S::CaptionFontStrikeout},
    SettingEntry{Set, "MouseMove", &S::MouseMove},
    SettingEntry{Set, "MousePress", &S::MousePress},
    SettingEntry{Set, "KeyboardPress", &S::KeyboardPress},
    SettingEntry{Set, "ShowCursor", &S::ShowCursor},
    SettingEntry{Set, "OnlyEscKeyExit", &S::OnlyEscKeyExit},
    SettingEntry{Set, "FlashMute", &S::FlashMute},
    SettingEntry{Set, "FlashSize", &S::FlashSize},
    SettingEntry{Set, "FlashQuality", &S::FlashQuality},
    SettingEntry{Set, "FlashColor", &S::FlashColor},
    SettingEntry{Set, "FlashStopTime", &S::FlashStopTime},
    SettingEntry{Set, "FlashDownloadTime", &S::FlashDownloadTime},
    SettingEntry{Set, "VideoMute", &S::VideoMute},
    SettingEntry{Set, "VideoSize", &S::VideoSize},
    SettingEntry{Set, "VideoDownloadTime", &S::VideoDownloadTime},
    SettingEntry{Set, "VideoShowStatus", &S::VideoShowStatus},
    SettingEntry{Set, "VideoPreview", &S::VideoPreview},
    SettingEntry{Set, "FlashPreview", &S::FlashPreview},
    SettingEntry{Set, "WebImage", &S::WebImage},
    SettingEntry{Set, "WebSound", &S::WebSound},
    SettingEntry{Set, "WebVideo", &S::WebVideo},
    SettingEntry{Set, "WebScript", &S::WebScript},
    SettingEntry{Set, "WebActiveX", &S::WebActiveX},
    SettingEntry{Set, "WebOffline", &S::WebOffline},
    SettingEntry{Set, "WebHideScrollBar", &S::WebHideScrollBar},
    SettingEntry{Set, "WebFlatBorder", &S::WebFlatBorder},
    SettingEntry{Set, "WebStopPopup", &S::WebStopPopup},
    SettingEntry{Set, "WebInterval", &S::WebInterval},
    SettingEntry{Set, "WebMaxInterval", &S::WebMaxInterval},
    SettingEntry{Set, "WebShowStatus", &S::WebShowStatus},
    SettingEntry{Set, "WebLastPage", &S::WebLastPage},
    SettingEntry{Set, "RandomPosition", &S::RandomPosition},
    SettingEntry{Set, "ScrName", &S::ScrName},
    SettingEntry{Set, "BuildName", &S::BuildName},
    SettingEntry{Set, "BuildAuthor", &S::BuildAuthor},
    SettingEntry{Set, "BuildWebsite", &S::BuildWebsite},
    SettingEntry{Set, "BuildEmail", &S::BuildEmail},
    SettingEntry{Set, "IconFile", &S::IconFile},
    SettingEntry{Set, "ImageEncrypt", &S::ImageEncrypt},
    SettingEntry{Set, "Hide2VexelText", &S::Hide2VexelText},
    SettingEntry{Set, "Build_NotCreateIcons", &S::Build_NotCreateIcons},
    SettingEntry{Set, "Build_DisableSetupPrompt", &S::Build_DisableSetupPrompt},
    SettingEntry{Set, "NoUserSetting", &S::NoUserSetting},
    SettingEntry{Set, "Build_ReadmeText", &S::Build_ReadmeText},
    SettingEntry{Set, "Back_Mode_UseColor", &S::Back_Mode_UseColor},
    SettingEntry{Set, "Back_Image_UseTiled", &S::Back_Image_UseTiled},
    SettingEntry{Set, "Back_Image_Filename", &S::Back_Image_Filename},
    SettingEntry{Set, "Back_Image_Path", &S::Back_Image_Path},
    SettingEntry{Set, "MediaPlayerMp3", &S::MediaPlayerMp3},
    SettingEntry{Set, "TransparentMode", &S::TransparentMode},
    SettingEntry{Set, "TransparentModeColor", &S::TransparentModeColor},
    SettingEntry{Set, "ShowSplash", &S::ShowSplash},
    SettingEntry{Set, "SplashImage", &S::SplashImage},
    SettingEntry{Set, "ImageSameMonitor", &S::ImageSameMonitor},
    SettingEntry{Set, "FlashSameMonitor", &S::FlashSameMonitor},
    SettingEntry{Set, "VideoSameMonitor", &S::VideoSameMonitor},
    SettingEntry{Set, "WebSameMonitor", &S::WebSameMonitor},
    SettingEntry{Set, "WebMonitorPages", &S::WebMonitorPages},
    SettingEntry{Set, "WebSeamless", &S::WebSeamless},
    SettingEntry{Set, "WebDesignWidth", &S::WebDesignWidth},
    SettingEntry{Set, "WebAutoScroll", &S::WebAutoScroll},
};

// Reads one key into its field. The field's present value is handed over as the fallback, so the
// caller must have put the default there first; otherwise a key absent from the file would keep
// whatever an earlier read left behind.
void ReadField(const IniFile& file, const SettingEntry& entry, TSaverSetting& setting)
{
    // The generic lambda is instantiated once for each alternative of FieldRef, so `member` has a
    // concrete pointer type inside it and the branch can be chosen at compile time.
    std::visit(
        [&](auto member) {
            // A reference into the record, so the assignments below change the setting itself. The
            // reference must be stripped from its type before the comparisons, or none of them
            // would match.
            auto& field = setting.*member;
            using T = std::remove_reference_t<decltype(field)>;
            // These must be `if constexpr`: an ordinary if would have to compile the string read
            // for a bool field as well. Byte fields keep the low eight bits of the number without
            // a range check, so 258 (0x102) is stored as 2 and -1 as 255. A byte setting with a
            // narrower range needs a check of its own after the read, as CaptionPosition has.
            if constexpr (std::is_same_v<T, bool>)
                field = file.ReadBool(entry.Section, entry.Key, field);
            else if constexpr (std::is_same_v<T, uint8_t>)
                field = static_cast<uint8_t>(file.ReadInteger(entry.Section, entry.Key, field) & 0xFF);
            else if constexpr (std::is_same_v<T, int32_t>)
                field = file.ReadInteger(entry.Section, entry.Key, field);
            else
                field = file.ReadString(entry.Section, entry.Key, field);
        },
        entry.Field);
}

// The counterpart of ReadField: stores one field under its key in the in-memory file. It writes
// the value even when it equals the default, so a save spells out defaults that the file did not
// mention before.
void WriteField(const TSaverSetting& setting, const SettingEntry& entry, IniFile& file)
{
    std::visit(
        [&](auto member) {
            // The record is const here, so the deduced type carries const as well as the
            // reference. Both have to go: with only the reference removed, `const bool` would not
            // equal `bool`, and flags and strings would land in the integer branch.
            const auto& field = setting.*member;
            using T = std::remove_cvref_t<decltype(field)>;
            // Byte and 32-bit fields share the last branch, since both are written as numbers. A
            // byte holding 2 appears as "2" and not as the character with that code.
            if constexpr (std::is_same_v<T, bool>)
                file.WriteBool(entry.Section, entry.Key, field);
            else if constexpr (std::is_same_v<T, std::string>)
                file.WriteString(entry.Section, entry.Key, field);
            else
                file.WriteInteger(entry.Section, entry.Key, field);
        },
        entry.Field);
}

} // namespace

// Works in two passes over the same record: the table loop resets and reads field by field, then
// CaptionPosition and the licence text are settled from what the loop left. The later steps must
// stay after the loop, which would overwrite their results. The licence text taken from the folder
// stays in the record only, as WriteTable has no entry for it. Back_Image_Path does have one, so a
// default derived from installFolder is stored at the next save and from then on is read from the
// file.
void ReadSettings(const IniFile& file, const std::string& installFolder, TSaverSetting& setting)
{
    // Defaults come from a fresh record; the lists and OfflinePage are not
    // the file's to change.
    TSaverSetting defaults;
    // The folder is joined as plain text, so it must end with a slash: "/opt/install/" gives
    // "/opt/install/background/", while "/opt/install" would give "/opt/installbackground/". The
    // licence file's path below relies on the same rule.
    defaults.Back_Image_Path = installFolder + "background/";
    // A field missing from ReadTable is neither reset nor read and keeps the caller's value. That
    // is how the content lists, MonitorWeb and OfflinePage pass through unchanged.
    for (const SettingEntry& entry : ReadTable) {
        // One member pointer addresses the same field in both records. The copy has to come before
        // ReadField, which uses the field as its fallback: a record holding WebInterval 99 from
        // before goes back to 10 when the new file lacks the key.
        std::visit([&](auto member) { setting.*member = defaults.*member; }, entry.Field);
        ReadField(file, entry, setting);
    }

    // The clamp looks at the whole integer, so 257 does not pass as 1.
    const int32_t position = file.ReadInteger(Caption, "Position", 0);
    // Replaces the byte the loop has already stored, which can no longer tell 257 from 1. Values 1
    // to 5 are kept, and 0 stands for all others: 7 and -1 both become 0, as does a missing key
    // through the fallback of 0. Testing the range first makes the cast lossless.
    setting.CaptionPosition = (position >= 1 && position <= 5) ? static_cast<uint8_t>(position) : 0;

    // A missing licence file reads as empty text, which leaves the field empty.
    if (setting.Build_LicenseText.empty())
        setting.Build_LicenseText = ReadTextFile(installFolder + "licensetext.txt");
}

// Changes only the in-memory file and does no disk work. Keys outside WriteTable are not touched
// or removed, so `file` should be the one loaded from the saver; starting from an empty IniFile
// would lose the builder's keys and the content lists.
void StoreSettings(const TSaverSetting& setting, IniFile& file)
{
    // The order of the table shows in the result: a key the file already has keeps its place,
    // while new keys are added to their section in the order they come here.
    for (const SettingEntry& entry : WriteTable)
        WriteField(setting, entry, file);
}

// Updates `file` and then tries to save it. The caller must pass the path the file belongs to,
// since nothing here ties the two together.
bool WriteSettings(const TSaverSetting& setting, IniFile& file, const std::string& path)
{
    // Done before the write check, so `file` holds the new values even when false is returned.
    // After a failed save, memory and disk therefore differ.
    StoreSettings(setting, file);
    // Tested separately because an atomic save usually renames a new file over the old one, and on
    // POSIX systems a rename asks for write permission on the folder, not on the file. Without
    // this check a read-only settings file could still be replaced.
    if (platform::IsWriteProtected(path))
        return false;
    // Serializes the whole file, including sections and keys this code knows nothing about. The
    // mode 0644 lets the owner write and everybody read.
    return platform::WriteFileAtomically(path, file.Serialize(), 0644);
}

} // namespace websaver
