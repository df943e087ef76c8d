/*
 * Turns the text typed into a sign-in window into a web address and passes it to the view, which
 * loads it. The first address and later entries both go through Open(), which refuses what
 * SignInAddress() does not accept. PageChanged() and TitleChanged() carry the state of the page
 * back to the view.
 */
#include "web/SignInForm.h"

#include "startup/IniFile.h"
#include "system/Log.h"

#include <cctype>

namespace websaver {

namespace {

constexpr const char* WindowCaption = "Sign in to a site";
constexpr const char* RefusedAddress = "Only web addresses (http:// and https://) open here.";

// The scheme in front of a ':' that no digit follows: "localhost:8080" is a
// host and its port, "javascript:x" a scheme. Empty when there is none.
std::string SchemeOf(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return {};
    // "x.org/a:b" has a '/' before its colon, so it has no scheme.
    for (size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    // "://" is looked for first, so the digit test concerns only a bare colon; "localhost:" with
    // nothing after it counts as a host too.
    if (text.compare(colon, 3, "://") != 0 &&
        (colon + 1 >= text.size() || std::isdigit(static_cast<unsigned char>(text[colon + 1]))))
        return {};
    return AsciiLower(text.substr(0, colon));
}

} // namespace

std::optional<std::string> SignInAddress(const std::string& typed)
{
    const size_t first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const std::string text = typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
    const std::string scheme = SchemeOf(text);
    if (scheme == "http" || scheme == "https")
        return text;
    if (!scheme.empty() || text.starts_with('/') || text.find_first_of(" \t") != std::string::npos)
        return std::nullopt;
    return "https://" + text;
}

TSignInForm::TSignInForm(SignInServices services) : Services(std::move(services)) {}

void TSignInForm::FormShow()
{
    SignInView& view = Services.View;
    view.SetCaption(WindowCaption);
    view.SetBackEnabled(false);
    // Open() leaves the address entry alone when it refuses, so the text is put there to be
    // corrected, with the refusal still in the status line.
    if (Services.FirstAddress.empty() || !Open(Services.FirstAddress)) {
        view.SetAddressText(Services.FirstAddress);
        view.FocusAddressEntry();
    }
}

void TSignInForm::AddressEntryActivate(const std::string& text)
{
    Open(text);
}

bool TSignInForm::Open(const std::string& typed)
{
    const std::optional<std::string> address = SignInAddress(typed);
    if (!address) {
        log::Warning("the sign-in window does not open %s: it is not a web address", log::MaskAddress(typed).c_str());
        Services.View.SetStatusText(RefusedAddress);
        return false;
    }
    // Clears the refusal an earlier entry may have left.
    Services.View.SetStatusText("");
    Services.View.SetAddressText(*address);
    Services.View.Navigate(*address);
    return true;
}

void TSignInForm::BackButtonClick()
{
    Services.View.GoBack();
}

void TSignInForm::ReloadButtonClick()
{
    Services.View.Reload();
}

void TSignInForm::PageChanged(const std::string& address, bool canGoBack)
{
    Services.View.SetAddressText(address);
    Services.View.SetBackEnabled(canGoBack);
}

void TSignInForm::TitleChanged(const std::string& title)
{
    // A page titled "Mail" gives "Mail - Sign in to a site".
    Services.View.SetCaption(title.empty() ? WindowCaption : title + " - " + WindowCaption);
}

} // namespace websaver
