#pragma once

#include "startup/IniFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace websaver {

// One content list: item references in their stored form.
using ContentList = std::vector<std::string>;

// PlayOrder values of the *Sequence settings.
enum PlayOrderValue : uint8_t {
    PlayOrderNormalize = 0,
    PlayOrderShuffle = 1,
    PlayOrderIntelligentRandom = 2,
};

// Everything the author of a saver configured. Fields carry the names of the
// settings-file keys they hold; options of the image, flash and video kinds are
// only read and written back.
struct TSaverSetting {
    ContentList Pictures;
    uint8_t ImageSize = 0;
    bool AllowReverseTransition = false;
    bool ClearOldImage = false;
    int32_t ImageInterval = 3;
    int32_t BackgroundColor = 0;
    std::string PicturePath;
    ContentList Music;
    bool PlayMusic = true;
    bool RandomMusic = false;
    bool LoopMusic = true;
    std::string MusicPath;
    int32_t EffectSpeed2 = 3;
    bool CaptionForceHide = false;
    uint8_t CaptionPosition = 0;
    int32_t CaptionX = 10;
    int32_t CaptionY = 10;
    std::string CaptionFontName = "MS Sans Serif";
    int32_t CaptionFontSize = 9;
    int32_t CaptionFontColor = 16777215;
    bool CaptionFontBold = false;
    bool CaptionFontItalic = false;
    bool CaptionFontUnderline = false;
    bool CaptionFontStrikeout = false;
    bool MouseMove = false;
    bool MousePress = true;
    bool KeyboardPress = true;
    bool ShowCursor = false;
    bool OnlyEscKeyExit = false;
    ContentList Flash;
    int32_t FlashSize = 0;
    int32_t FlashQuality = 1;
    int32_t FlashColor = 0;
    bool FlashMute = false;
    int32_t FlashStopTime = 10;
    int32_t FlashDownloadTime = 20;
    bool FlashPreview = true;
    ContentList Video;
    int32_t VideoSize = 0;
    bool VideoMute = false;
    int32_t VideoDownloadTime = 20;
    bool VideoShowStatus = true;
    bool VideoPreview = false;
    ContentList Web;
    // The page lists of other monitors that have a section of their own
    // ("Web.2", "Web.3" ...), by monitor number; loaded only with
    // WebMonitorPages.
    std::map<int, ContentList> MonitorWeb;
    bool WebImage = true;
    bool WebSound = true;
    bool WebVideo = true;
    bool WebScript = true;
    bool WebActiveX = true;
    bool WebOffline = false;
    bool WebHideScrollBar = true;
    bool WebFlatBorder = true;
    bool WebStopPopup = true;
    int32_t WebInterval = 10;
    int32_t WebMaxInterval = 20;
    bool WebShowStatus = true;
    bool WebLastPage = false;
    std::string ScrName = "Screensaver Setting";
    bool RandomPosition = false;
    std::string BuildName;
    std::string BuildAuthor;
    std::string BuildWebsite;
    std::string BuildEmail;
    std::string IconFile;
    bool ImageEncrypt = false;
    bool Hide2VexelText = false;
    bool Build_NotCreateIcons = false;
    bool Build_DisableSetupPrompt = false;
    bool NoUserSetting = false;
    bool Back_Mode_UseColor = true;
    bool Back_Image_UseTiled = true;
    std::string Back_Image_Filename;
    std::string Back_Image_Path;
    std::string Author;
    std::string Website;
    std::string ScrEmail;
    bool MediaPlayerMp3 = false;
    bool TransparentMode = false;
    int32_t TransparentModeColor = 0;
    bool ShowSplash = false;
    std::string SplashImage;
    bool ImageSameMonitor = true;
    bool FlashSameMonitor = true;
    bool VideoSameMonitor = true;
    bool WebSameMonitor = true;
    // Every monitor shows pages in a web window of its own instead of a
    // cover.
    bool WebMonitorPages = false;
    // The next page loads behind the one shown and takes its place once it
    // has loaded and drawn its first frame.
    bool WebSeamless = true;
    // The width in CSS pixels the pages were made for: each is laid out at it
    // and zoomed to fill its monitor's width; 0 leaves pages as they are.
    int32_t WebDesignWidth = 0;
    // A page taller than its window scrolls from top to bottom during its
    // display time.
    bool WebAutoScroll = false;
    uint8_t ImageSequence = 1;
    uint8_t FlashSequence = 0;
    uint8_t VideoSequence = 0;
    uint8_t WebSequence = 0;
    bool Build_UseBanner = false;
    bool Build_HideTitle = false;
    std::string Build_BannerTips;
    std::string Build_BannerURL;
    std::string Build_BannerImage = "2vexelbanner.jpg";
    bool Build_UseStaticPreview = false;
    std::string Build_StaticImage;
    bool Build_ShowInstallLicense = false;
    std::string Build_ReadmeText;
    std::string Build_LicenseText;
    // The placeholder page's reference; never in the settings file.
    std::string OfflinePage;
};

// Fills every field of the settings table from the open settings file, then
// applies the derived rules: the CaptionPosition clamp and the licence-text
// fallback from installFolder + "licensetext.txt". The content lists and
// OfflinePage are left alone.
void ReadSettings(const IniFile& file, const std::string& installFolder, TSaverSetting& setting);

// Stores every written-back field into the in-memory file, in the fixed write
// order.
void StoreSettings(const TSaverSetting& setting, IniFile& file);

// StoreSettings, then an atomic save to `path`. A file that cannot be written
// (write-protected, folder unwritable, disk full) stays as it was on disk;
// the failure is dropped, as the settings dialog expects, and reported only
// through the return value.
bool WriteSettings(const TSaverSetting& setting, IniFile& file, const std::string& path);

} // namespace websaver
