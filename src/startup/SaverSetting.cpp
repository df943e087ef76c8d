#include "startup/SaverSetting.h"

#include "platform/Files.h"
#include "startup/FileHelpers.h"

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
struct FieldSpec {
    std::string_view Section;
    std::string_view Key;
    FieldRef Field;
};

constexpr std::string_view Set = "Set";
constexpr std::string_view Caption = "Caption";

// Read order: the order of the record.
const std::array ReadTable = {
    FieldSpec{Set, "ImageSize", &S::ImageSize},
    FieldSpec{Set, "AllowReverseTransition", &S::AllowReverseTransition},
    FieldSpec{Set, "ClearOldImage", &S::ClearOldImage},
    FieldSpec{Set, "ImageInterval", &S::ImageInterval},
    FieldSpec{Set, "BackgroundColor", &S::BackgroundColor},
    FieldSpec{Set, "PicturePath", &S::PicturePath},
    FieldSpec{Set, "PlayMusic", &S::PlayMusic},
    FieldSpec{Set, "RandomMusic", &S::RandomMusic},
    FieldSpec{Set, "LoopMusic", &S::LoopMusic},
    FieldSpec{Set, "MusicPath", &S::MusicPath},
    FieldSpec{Set, "EffectSpeed2", &S::EffectSpeed2},
    FieldSpec{Caption, "ForceHide", &S::CaptionForceHide},
    FieldSpec{Caption, "Position", &S::CaptionPosition},
    FieldSpec{Caption, "X", &S::CaptionX},
    FieldSpec{Caption, "Y", &S::CaptionY},
    FieldSpec{Caption, "FontName", &S::CaptionFontName},
    FieldSpec{Caption, "FontSize", &S::CaptionFontSize},
    FieldSpec{Caption, "FontColor", &S::CaptionFontColor},
    FieldSpec{Caption, "FontBold", &S::CaptionFontBold},
    FieldSpec{Caption, "FontItalic", &S::CaptionFontItalic},
    FieldSpec{Caption, "FontUnderline", &S::CaptionFontUnderline},
    FieldSpec{Caption, "FontStrikeout", &S::CaptionFontStrikeout},
    FieldSpec{Set, "MouseMove", &S::MouseMove},
    FieldSpec{Set, "MousePress", &S::MousePress},
    FieldSpec{Set, "KeyboardPress", &S::KeyboardPress},
    FieldSpec{Set, "ShowCursor", &S::ShowCursor},
    FieldSpec{Set, "OnlyEscKeyExit", &S::OnlyEscKeyExit},
    FieldSpec{Set, "FlashSize", &S::FlashSize},
    FieldSpec{Set, "FlashQuality", &S::FlashQuality},
    FieldSpec{Set, "FlashColor", &S::FlashColor},
    FieldSpec{Set, "FlashMute", &S::FlashMute},
    FieldSpec{Set, "FlashStopTime", &S::FlashStopTime},
    FieldSpec{Set, "FlashDownloadTime", &S::FlashDownloadTime},
    FieldSpec{Set, "FlashPreview", &S::FlashPreview},
    FieldSpec{Set, "VideoSize", &S::VideoSize},
    FieldSpec{Set, "VideoMute", &S::VideoMute},
    FieldSpec{Set, "VideoDownloadTime", &S::VideoDownloadTime},
    FieldSpec{Set, "VideoShowStatus", &S::VideoShowStatus},
    FieldSpec{Set, "VideoPreview", &S::VideoPreview},
    FieldSpec{Set, "WebImage", &S::WebImage},
    FieldSpec{Set, "WebSound", &S::WebSound},
    FieldSpec{Set, "WebVideo", &S::WebVideo},
    FieldSpec{Set, "WebScript", &S::WebScript},
    FieldSpec{Set, "WebActiveX", &S::WebActiveX},
    FieldSpec{Set, "WebOffline", &S::WebOffline},
    FieldSpec{Set, "WebHideScrollBar", &S::WebHideScrollBar},
    FieldSpec{Set, "WebFlatBorder", &S::WebFlatBorder},
    FieldSpec{Set, "WebStopPopup", &S::WebStopPopup},
    FieldSpec{Set, "WebInterval", &S::WebInterval},
    FieldSpec{Set, "WebMaxInterval", &S::WebMaxInterval},
    FieldSpec{Set, "WebShowStatus", &S::WebShowStatus},
    FieldSpec{Set, "WebLastPage", &S::WebLastPage},
    FieldSpec{Set, "ScrName", &S::ScrName},
    FieldSpec{Set, "RandomPosition", &S::RandomPosition},
    FieldSpec{Set, "BuildName", &S::BuildName},
    FieldSpec{Set, "BuildAuthor", &S::BuildAuthor},
    FieldSpec{Set, "BuildWebsite", &S::BuildWebsite},
    FieldSpec{Set, "BuildEmail", &S::BuildEmail},
    FieldSpec{Set, "IconFile", &S::IconFile},
    FieldSpec{Set, "ImageEncrypt", &S::ImageEncrypt},
    FieldSpec{Set, "Hide2VexelText", &S::Hide2VexelText},
    FieldSpec{Set, "Build_NotCreateIcons", &S::Build_NotCreateIcons},
    FieldSpec{Set, "Build_DisableSetupPrompt", &S::Build_DisableSetupPrompt},
    FieldSpec{Set, "NoUserSetting", &S::NoUserSetting},
    FieldSpec{Set, "Back_Mode_UseColor", &S::Back_Mode_UseColor},
    FieldSpec{Set, "Back_Image_UseTiled", &S::Back_Image_UseTiled},
    FieldSpec{Set, "Back_Image_Filename", &S::Back_Image_Filename},
    FieldSpec{Set, "Back_Image_Path", &S::Back_Image_Path},
    FieldSpec{Set, "Author", &S::Author},
    FieldSpec{Set, "Website", &S::Website},
    FieldSpec{Set, "ScrEmail", &S::ScrEmail},
    FieldSpec{Set, "MediaPlayerMp3", &S::MediaPlayerMp3},
    FieldSpec{Set, "TransparentMode", &S::TransparentMode},
    FieldSpec{Set, "TransparentModeColor", &S::TransparentModeColor},
    FieldSpec{Set, "ShowSplash", &S::ShowSplash},
    FieldSpec{Set, "SplashImage", &S::SplashImage},
    FieldSpec{Set, "ImageSameMonitor", &S::ImageSameMonitor},
    FieldSpec{Set, "FlashSameMonitor", &S::FlashSameMonitor},
    FieldSpec{Set, "VideoSameMonitor", &S::VideoSameMonitor},
    FieldSpec{Set, "WebSameMonitor", &S::WebSameMonitor},
    FieldSpec{Set, "ImageSequence", &S::ImageSequence},
    FieldSpec{Set, "FlashSequence", &S::FlashSequence},
    FieldSpec{Set, "VideoSequence", &S::VideoSequence},
    FieldSpec{Set, "WebSequence", &S::WebSequence},
    FieldSpec{Set, "Build_UseBanner", &S::Build_UseBanner},
    FieldSpec{Set, "Build_HideTitle", &S::Build_HideTitle},
    FieldSpec{Set, "Build_BannerTips", &S::Build_BannerTips},
    FieldSpec{Set, "Build_BannerURL", &S::Build_BannerURL},
    FieldSpec{Set, "Build_BannerImage", &S::Build_BannerImage},
    FieldSpec{Set, "Build_UseStaticPreview", &S::Build_UseStaticPreview},
    FieldSpec{Set, "Build_StaticImage", &S::Build_StaticImage},
    FieldSpec{Set, "Build_ShowInstallLicense", &S::Build_ShowInstallLicense},
    FieldSpec{Set, "Build_ReadmeText", &S::Build_ReadmeText},
    FieldSpec{Set, "Build_LicenseText", &S::Build_LicenseText},
};

// Write order of the fields that are written back. Keys the builder alone
// uses (Author, Website, ScrEmail, the Build_ banner and licence keys) are not
// in it: the save keeps whatever the file held for them.
const std::array WriteTable = {
    FieldSpec{Set, "ImageSize", &S::ImageSize},
    FieldSpec{Set, "ImageSequence", &S::ImageSequence},
    FieldSpec{Set, "FlashSequence", &S::FlashSequence},
    FieldSpec{Set, "VideoSequence", &S::VideoSequence},
    FieldSpec{Set, "WebSequence", &S::WebSequence},
    FieldSpec{Set, "AllowReverseTransition", &S::AllowReverseTransition},
    FieldSpec{Set, "ClearOldImage", &S::ClearOldImage},
    FieldSpec{Set, "PlayMusic", &S::PlayMusic},
    FieldSpec{Set, "RandomMusic", &S::RandomMusic},
    FieldSpec{Set, "LoopMusic", &S::LoopMusic},
    FieldSpec{Set, "ImageInterval", &S::ImageInterval},
    FieldSpec{Set, "BackgroundColor", &S::BackgroundColor},
    FieldSpec{Set, "EffectSpeed2", &S::EffectSpeed2},
    FieldSpec{Set, "PicturePath", &S::PicturePath},
    FieldSpec{Set, "MusicPath", &S::MusicPath},
    FieldSpec{Caption, "ForceHide", &S::CaptionForceHide},
    FieldSpec{Caption, "Position", &S::CaptionPosition},
    FieldSpec{Caption, "X", &S::CaptionX},
    FieldSpec{Caption, "Y", &S::CaptionY},
    FieldSpec{Caption, "FontName", &S::CaptionFontName},
    FieldSpec{Caption, "FontSize", &S::CaptionFontSize},
    FieldSpec{Caption, "FontColor", &S::CaptionFontColor},
    FieldSpec{Caption, "FontBold", &S::CaptionFontBold},
    FieldSpec{Caption, "FontItalic", &S::CaptionFontItalic},
    FieldSpec{Caption, "FontUnderline", &S::CaptionFontUnderline},
    FieldSpec{Caption, "FontStrikeout", &S::CaptionFontStrikeout},
    FieldSpec{Set, "MouseMove", &S::MouseMove},
    FieldSpec{Set, "MousePress", &S::MousePress},
    FieldSpec{Set, "KeyboardPress", &S::KeyboardPress},
    FieldSpec{Set, "ShowCursor", &S::ShowCursor},
    FieldSpec{Set, "OnlyEscKeyExit", &S::OnlyEscKeyExit},
    FieldSpec{Set, "FlashMute", &S::FlashMute},
    FieldSpec{Set, "FlashSize", &S::FlashSize},
    FieldSpec{Set, "FlashQuality", &S::FlashQuality},
    FieldSpec{Set, "FlashColor", &S::FlashColor},
    FieldSpec{Set, "FlashStopTime", &S::FlashStopTime},
    FieldSpec{Set, "FlashDownloadTime", &S::FlashDownloadTime},
    FieldSpec{Set, "VideoMute", &S::VideoMute},
    FieldSpec{Set, "VideoSize", &S::VideoSize},
    FieldSpec{Set, "VideoDownloadTime", &S::VideoDownloadTime},
    FieldSpec{Set, "VideoShowStatus", &S::VideoShowStatus},
    FieldSpec{Set, "VideoPreview", &S::VideoPreview},
    FieldSpec{Set, "FlashPreview", &S::FlashPreview},
    FieldSpec{Set, "WebImage", &S::WebImage},
    FieldSpec{Set, "WebSound", &S::WebSound},
    FieldSpec{Set, "WebVideo", &S::WebVideo},
    FieldSpec{Set, "WebScript", &S::WebScript},
    FieldSpec{Set, "WebActiveX", &S::WebActiveX},
    FieldSpec{Set, "WebOffline", &S::WebOffline},
    FieldSpec{Set, "WebHideScrollBar", &S::WebHideScrollBar},
    FieldSpec{Set, "WebFlatBorder", &S::WebFlatBorder},
    FieldSpec{Set, "WebStopPopup", &S::WebStopPopup},
    FieldSpec{Set, "WebInterval", &S::WebInterval},
    FieldSpec{Set, "WebMaxInterval", &S::WebMaxInterval},
    FieldSpec{Set, "WebShowStatus", &S::WebShowStatus},
    FieldSpec{Set, "WebLastPage", &S::WebLastPage},
    FieldSpec{Set, "RandomPosition", &S::RandomPosition},
    FieldSpec{Set, "ScrName", &S::ScrName},
    FieldSpec{Set, "BuildName", &S::BuildName},
    FieldSpec{Set, "BuildAuthor", &S::BuildAuthor},
    FieldSpec{Set, "BuildWebsite", &S::BuildWebsite},
    FieldSpec{Set, "BuildEmail", &S::BuildEmail},
    FieldSpec{Set, "IconFile", &S::IconFile},
    FieldSpec{Set, "ImageEncrypt", &S::ImageEncrypt},
    FieldSpec{Set, "Hide2VexelText", &S::Hide2VexelText},
    FieldSpec{Set, "Build_NotCreateIcons", &S::Build_NotCreateIcons},
    FieldSpec{Set, "Build_DisableSetupPrompt", &S::Build_DisableSetupPrompt},
    FieldSpec{Set, "NoUserSetting", &S::NoUserSetting},
    FieldSpec{Set, "Build_ReadmeText", &S::Build_ReadmeText},
    FieldSpec{Set, "Back_Mode_UseColor", &S::Back_Mode_UseColor},
    FieldSpec{Set, "Back_Image_UseTiled", &S::Back_Image_UseTiled},
    FieldSpec{Set, "Back_Image_Filename", &S::Back_Image_Filename},
    FieldSpec{Set, "Back_Image_Path", &S::Back_Image_Path},
    FieldSpec{Set, "MediaPlayerMp3", &S::MediaPlayerMp3},
    FieldSpec{Set, "TransparentMode", &S::TransparentMode},
    FieldSpec{Set, "TransparentModeColor", &S::TransparentModeColor},
    FieldSpec{Set, "ShowSplash", &S::ShowSplash},
    FieldSpec{Set, "SplashImage", &S::SplashImage},
    FieldSpec{Set, "ImageSameMonitor", &S::ImageSameMonitor},
    FieldSpec{Set, "FlashSameMonitor", &S::FlashSameMonitor},
    FieldSpec{Set, "VideoSameMonitor", &S::VideoSameMonitor},
    FieldSpec{Set, "WebSameMonitor", &S::WebSameMonitor},
};

void ReadField(const IniFile& file, const FieldSpec& spec, TSaverSetting& setting)
{
    std::visit(
        [&](auto member) {
            auto& field = setting.*member;
            using T = std::remove_reference_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                field = file.ReadBool(spec.Section, spec.Key, field);
            else if constexpr (std::is_same_v<T, uint8_t>)
                field = static_cast<uint8_t>(file.ReadInteger(spec.Section, spec.Key, field) & 0xFF);
            else if constexpr (std::is_same_v<T, int32_t>)
                field = file.ReadInteger(spec.Section, spec.Key, field);
            else
                field = file.ReadString(spec.Section, spec.Key, field);
        },
        spec.Field);
}

void WriteField(const TSaverSetting& setting, const FieldSpec& spec, IniFile& file)
{
    std::visit(
        [&](auto member) {
            const auto& field = setting.*member;
            using T = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                file.WriteBool(spec.Section, spec.Key, field);
            else if constexpr (std::is_same_v<T, std::string>)
                file.WriteString(spec.Section, spec.Key, field);
            else
                file.WriteInteger(spec.Section, spec.Key, field);
        },
        spec.Field);
}

} // namespace

void ReadSettings(const IniFile& file, const std::string& installFolder, TSaverSetting& setting)
{
    // Defaults come from a fresh record; the lists and OfflinePage are not
    // the file's to change.
    TSaverSetting defaults;
    defaults.Back_Image_Path = installFolder + "background/";
    for (const FieldSpec& spec : ReadTable) {
        std::visit([&](auto member) { setting.*member = defaults.*member; }, spec.Field);
        ReadField(file, spec, setting);
    }

    // The clamp looks at the whole integer, so 257 does not pass as 1.
    const int32_t position = file.ReadInteger(Caption, "Position", 0);
    setting.CaptionPosition = (position >= 1 && position <= 5) ? static_cast<uint8_t>(position) : 0;

    // A missing licence file reads as empty text, which leaves the field empty.
    if (setting.Build_LicenseText.empty())
        setting.Build_LicenseText = ReadTextFile(installFolder + "licensetext.txt");
}

void StoreSettings(const TSaverSetting& setting, IniFile& file)
{
    for (const FieldSpec& spec : WriteTable)
        WriteField(setting, spec, file);
}

bool WriteSettings(const TSaverSetting& setting, IniFile& file, const std::string& path)
{
    StoreSettings(setting, file);
    if (platform::IsWriteProtected(path))
        return false;
    return platform::WriteFileAtomically(path, file.Serialize(), 0644);
}

} // namespace websaver
