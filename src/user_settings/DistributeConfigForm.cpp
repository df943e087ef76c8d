#include "user_settings/DistributeConfigForm.h"

#include "startup/IniFile.h"
#include "system/Files.h"
#include "system/Log.h"
#include "system/Shell.h"
#include "system/SiteData.h"
#include "user_settings/UserOverrides.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace websaver {

namespace {

using C = ConfigControl;

// The two author lines end at this x.
constexpr int LabelsRightEdge = 476;
// A web-site line shows at most this much of an http:// address.
constexpr size_t ShownAddressLength = 100;
// A readme is a page of text; a package's file of gigabytes must not become
// gigabytes of memory. Only this much of it is read and shown.
constexpr size_t ShownReadmeBytes = 64 * 1024;
constexpr const char* ReadmeCutNote = "\r\n\r\n[The readme is longer; only its first 64 KiB are shown.]";

constexpr ConfigControl ExitEventBoxes[] = {C::MouseMoveCheck, C::MousePressCheck, C::KeyboardCheck};

bool StartsWithHttp(const std::string& text)
{
    return AsciiLower(text.substr(0, 7)) == "http://";
}

// The page interval as typed: text that is not a whole number gives the
// field's minimum, and a number out of range is brought into it, as the field
// does when it loses the focus.
// What a number field holds, brought into its range; text that is not a
// whole number gives the range's minimum.
int NumberFromText(const std::string& text, int32_t minimum, int32_t maximum)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return minimum;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return minimum;
    return std::clamp<int32_t>(value, minimum, maximum);
}

// Whether the text starts with a URI scheme ("http:", "mailto:" ...).
bool HasScheme(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// What a link label opens. A bare host name such as "www.example.com" is
// taken as a web address, the way the desktop of the saver's authors opens
// it.
std::string LinkAddress(const std::string& hint)
{
    if (hint.empty() || hint.starts_with('/') || HasScheme(hint))
        return hint;
    return "http://" + hint;
}

// Links come from the package, so they go only where a package cannot start
// a program with them: web and mail addresses to the user's program for their
// scheme, a local file to the web browser as a page whatever its type (a
// package's own ".desktop" or ".jar" file is shown, never run). Any other
// scheme is refused.
void OpenLink(Shell& desktop, const std::string& address)
{
    if (address.starts_with('/')) {
        desktop.OpenLocalPageInBrowser(address);
        return;
    }
    const std::string scheme = HasScheme(address) ? AsciiLower(address.substr(0, address.find(':'))) : "";
    if (scheme == "http" || scheme == "https" || scheme == "mailto")
        desktop.OpenWebAddress(address);
    else
        log::Warning("the link %s is not opened: only web and mail addresses and local pages are",
                     log::MaskAddress(address).c_str());
}

constexpr const char* ForgetQuestion =
    "Forget every site signed in to here? The pages then show those sites as they show them to visitors who "
    "have not signed in.";

// The first entry of the list that names a web page on a server: where the
// user most likely has to sign in.
std::string FirstWebAddress(const ContentList& pages)
{
    for (const std::string& entry : pages) {
        std::string address = RestoreEquals(entry);
        StripPrefix(address, UrlPrefix, true);
        const std::string scheme = AsciiLower(address.substr(0, address.find("://")));
        if (address.find("://") != std::string::npos && (scheme == "http" || scheme == "https"))
            return address;
    }
    return {};
}

} // namespace

TDistributeConfigForm::TDistributeConfigForm(ConfigFormServices services) : Services(services) {}

ItemContext TDistributeConfigForm::Items() const
{
    const Folders& folders = Services.Process.Folder;
    return ItemContext{Services.Process.Start.PackageFound, folders.WorkFolder, folders.ExeFolder,
                       folders.InstallFolder, Services.Payload};
}

void TDistributeConfigForm::FormShow()
{
    ConfigDialogView& view = Services.View;
    const TSaverSetting& setting = Services.Process.Setting;

    view.ShowPage(C::TabSheet1);
    view.SetText(C::AuthorLabel, setting.Author);
    view.SetText(C::WebsiteLabel, setting.Website);
    view.SetCaption(view.Caption() + " - " + setting.ScrName);
    view.SetText(C::title_label, setting.ScrName);
    LoadReadme();

    // A sequence of another value leaves all three unticked.
    view.SetChecked(C::WebNormalizeRadio, setting.WebSequence == PlayOrderNormalize);
    view.SetChecked(C::WebShuffleRadio, setting.WebSequence == PlayOrderShuffle);
    view.SetChecked(C::IntelliRadio, setting.WebSequence == PlayOrderIntelligentRandom);
    view.SetChecked(C::WebOfflineCheck, setting.WebOffline);
    view.SetChecked(C::WebHideScrollBarCheck, setting.WebHideScrollBar);
    view.SetChecked(C::WebFlatBorderCheck, setting.WebFlatBorder);
    view.SetChecked(C::WebStopPopupCheck, setting.WebStopPopup);
    view.SetNumber(C::WebIntervalSpin, std::clamp(setting.WebInterval, MinInterval, MaxInterval));
    view.SetChecked(C::WebStatusCheck, setting.WebShowStatus);
    view.SetChecked(C::WebLastPageCheck, setting.WebLastPage);
    view.SetChecked(C::WebMonitorPagesCheck, setting.WebMonitorPages);
    view.SetChecked(C::WebSeamlessCheck, setting.WebSeamless);
    view.SetChecked(C::WebAutoScrollCheck, setting.WebAutoScroll);
    view.SetNumber(C::WebDesignWidthSpin, std::clamp(setting.WebDesignWidth, 0, MaxDesignWidth));

    // Without music the box is hidden and keeps its design tick.
    const bool hasMusic = !setting.Music.empty();
    view.SetVisible(C::PlayMusicCheck, hasMusic);
    if (hasMusic)
        view.SetChecked(C::PlayMusicCheck, setting.PlayMusic);

    view.SetChecked(C::MouseMoveCheck, setting.MouseMove);
    view.SetChecked(C::MousePressCheck, setting.MousePress);
    view.SetChecked(C::KeyboardCheck, setting.KeyboardPress);
    view.SetChecked(C::ShowCursorCheck, setting.ShowCursor);
    view.SetChecked(C::EscKeyCheck, setting.OnlyEscKeyExit);
    ShowCursorCheckClick();

    view.SetVisible(C::_Text2vexel, !setting.Hide2VexelText);
    view.SetVisible(C::_TextWebsite, !setting.Hide2VexelText);

    if (setting.NoUserSetting) {
        view.SetTabVisible(C::TabSheet1, false);
        view.SetTabVisible(C::TabSheet4, false);
        view.SetTabVisible(C::TabSheet5, false);
        if (view.Text(C::memo1).empty())
            view.SetTabVisible(C::TabSheet2, false);
        view.ShowPage(C::TabSheet2);
    }

    // The hint keeps the whole address; the line shows it without "http://".
    view.SetHint(C::WebsiteLabel, setting.Website);
    if (StartsWithHttp(setting.Website))
        view.SetText(C::WebsiteLabel, setting.Website.substr(7, ShownAddressLength));
    if (!setting.ScrEmail.empty() && !setting.Website.empty()) {
        view.MakeLink(C::AuthorLabel);
        view.SetHint(C::AuthorLabel, "mailto:" + setting.ScrEmail);
    }
    if (!setting.ScrEmail.empty() && setting.Website.empty()) {
        view.SetHint(C::WebsiteLabel, "mailto:" + setting.ScrEmail);
        view.SetText(C::WebsiteLabel, setting.ScrEmail);
    }
    if (setting.ScrEmail.empty() && setting.Website.empty())
        view.MoveTo(C::AuthorLabel, view.Bounds(C::AuthorLabel).Left, view.Bounds(C::WebsiteLabel).Top);

    ShowBanner();

    for (const ConfigControl label : {C::WebsiteLabel, C::AuthorLabel}) {
        const ControlBounds bounds = view.Bounds(label);
        view.MoveTo(label, LabelsRightEdge - bounds.Width, bounds.Top);
    }
}

void TDistributeConfigForm::LoadReadme()
{
    std::string readme = Services.Process.Folder.InstallFolder + "readme.txt";
    if (Services.Process.Start.PackageFound) {
        readme = "readme.txt";
        if (!ResolveItem(readme, Items()))
            return;
    }
    // A missing readme leaves the page empty.
    std::optional<std::string> text = platform::ReadWholeFile(readme, ShownReadmeBytes);
    if (!text)
        return;
    if (text->size() > ShownReadmeBytes) {
        size_t cut = ShownReadmeBytes;
        // Not inside a UTF-8 character: back to the start of the one cut.
        while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80)
            --cut;
        text->resize(cut);
        *text += ReadmeCutNote;
    }
    Services.View.SetText(C::memo1, *text);
}

void TDistributeConfigForm::ShowBanner()
{
    ConfigDialogView& view = Services.View;
    TSaverSetting& setting = Services.Process.Setting;
    // The field takes the resolved path; a missing file leaves the banner
    // as designed, hidden.
    if (!ResolveItem(setting.Build_BannerImage, Items()))
        return;
    if (!setting.Build_UseBanner) {
        view.SetVisible(C::BannerImage, false);
        return;
    }
    if (!view.LoadPicture(C::BannerImage, setting.Build_BannerImage)) {
        log::Warning("the banner picture %s cannot be read", setting.Build_BannerImage.c_str());
        view.SetVisible(C::BannerImage, false);
        return;
    }
    // Otherwise the name and author lines are drawn over the banner.
    if (setting.Build_HideTitle)
        view.BringToFront(C::BannerImage);
    view.SetHint(C::BannerImage, setting.Build_BannerTips);
    view.SetVisible(C::BannerImage, true);
    if (!setting.Build_BannerURL.empty())
        view.SetHandCursor(C::BannerImage);
}

void TDistributeConfigForm::ShowCursorCheckClick()
{
    ConfigDialogView& view = Services.View;
    // Showing the cursor or ending only on ESC leaves the events nothing to
    // decide; their ticks stay as they are.
    const bool eventsDecide = !view.Checked(C::ShowCursorCheck) && !view.Checked(C::EscKeyCheck);
    for (const ConfigControl box : ExitEventBoxes)
        view.SetEnabled(box, eventsDecide);
}

void TDistributeConfigForm::_BtnOKClick()
{
    ConfigDialogView& view = Services.View;
    SaverProcess& process = Services.Process;
    TSaverSetting& setting = process.Setting;

    // Greyed boxes count with their ticks.
    setting.MouseMove = view.Checked(C::MouseMoveCheck);
    setting.MousePress = view.Checked(C::MousePressCheck);
    setting.KeyboardPress = view.Checked(C::KeyboardCheck);
    setting.ShowCursor = view.Checked(C::ShowCursorCheck);
    setting.OnlyEscKeyExit = view.Checked(C::EscKeyCheck);
    setting.WebSequence = view.Checked(C::WebNormalizeRadio) ? PlayOrderNormalize
                          : view.Checked(C::WebShuffleRadio) ? PlayOrderShuffle
                                                               : PlayOrderIntelligentRandom;
    setting.WebOffline = view.Checked(C::WebOfflineCheck);
    setting.WebHideScrollBar = view.Checked(C::WebHideScrollBarCheck);
    setting.WebFlatBorder = view.Checked(C::WebFlatBorderCheck);
    setting.WebStopPopup = view.Checked(C::WebStopPopupCheck);
    setting.WebInterval = NumberFromText(view.Text(C::WebIntervalSpin), MinInterval, MaxInterval);
    setting.WebShowStatus = view.Checked(C::WebStatusCheck);
    setting.WebLastPage = view.Checked(C::WebLastPageCheck);
    setting.WebMonitorPages = view.Checked(C::WebMonitorPagesCheck);
    setting.WebSeamless = view.Checked(C::WebSeamlessCheck);
    setting.WebAutoScroll = view.Checked(C::WebAutoScrollCheck);
    setting.WebDesignWidth = NumberFromText(view.Text(C::WebDesignWidthSpin), 0, MaxDesignWidth);
    // Also when the box is hidden for want of music.
    setting.PlayMusic = view.Checked(C::PlayMusicCheck);

    // The settings file is written quietly: a read-only one stays as it was.
    if (!WriteSettings(setting, process.SettingsFile, process.Folder.SettingsFile))
        log::Warning("the settings file %s cannot be written", process.Folder.SettingsFile.c_str());

    // A packaged saver's settings file goes with the work folder; the user's
    // choices last in the per-user store.
    if (process.Start.PackageFound) {
        try {
            WriteUserOverrides(Services.Store, Services.ExecutablePath, setting);
        } catch (const RegistryError& error) {
            // The dialog stays open; the record and the file hold the choices.
            log::Warning("%s", error.what());
            view.ShowErrorMessage(error.what(), process.Folder.SaverName);
            return;
        }
    }
    view.Close();
}

void TDistributeConfigForm::Button1Click()
{
    Services.View.Close();
}

void TDistributeConfigForm::_TextWebsiteClick(ConfigControl sender)
{
    const std::string address = LinkAddress(Services.View.Hint(sender));
    if (!address.empty())
        OpenLink(Services.Desktop, address);
}

void TDistributeConfigForm::BannerImageClick()
{
    const std::string& url = Services.Process.Setting.Build_BannerURL;
    if (url.empty())
        return;
    OpenLink(Services.Desktop, url.find("://") == std::string::npos ? "http://" + url : url);
}

void TDistributeConfigForm::SignInButtonClick()
{
    if (!Services.Sites)
        return;
    const std::string address = FirstWebAddress(Services.Process.Setting.Web);
    Services.View.SetText(C::SitesStatusLabel, Services.Sites->OpenSignInWindow(address)
                                                   ? ""
                                                   : "The sign-in window cannot be opened.");
}

void TDistributeConfigForm::ForgetSitesButtonClick()
{
    ConfigDialogView& view = Services.View;
    if (!Services.Sites || !view.Confirm(ForgetQuestion, "Forget", Services.Process.Folder.SaverName))
        return;
    const std::vector<std::string> problems = Services.Sites->Forget();
    if (problems.empty()) {
        view.SetText(C::SitesStatusLabel, "The signed-in sites are forgotten.");
        return;
    }
    std::string text = "Some of what the sites keep could not be removed:";
    for (const std::string& problem : problems)
        text += "\n" + problem;
    view.SetText(C::SitesStatusLabel, "");
    view.ShowErrorMessage(text, Services.Process.Folder.SaverName);
}

} // namespace websaver
