#pragma once

#include "system/SignInView.h"

#include <optional>
#include <string>

namespace websaver {

// The web address an address typed or given on the command line opens: http
// and https addresses as they are, a host name (with a port and a path) as
// https. Any other scheme (file:, javascript:, data: ...) and a local path
// are refused with nullopt: the window is for signing in to web sites and
// nothing else.
std::optional<std::string> SignInAddress(const std::string& typed);

struct SignInServices {
    SignInView& View;
    // Where the window opens; "" for no page.
    std::string FirstAddress;
};

// The sign-in window: a plain browser on the saver's own site data, where
// the user signs in to the sites that the pages come from. Nothing of the
// saver runs in it: no grab, no exit conditions, no page sequence. Its
// handlers carry the names of the events that call them.
class TSignInForm final : public SignInEvents {
public:
    explicit TSignInForm(SignInServices services);

    void FormShow() override;
    void AddressEntryActivate(const std::string& text) override;
    void BackButtonClick() override;
    void ReloadButtonClick() override;
    void PageChanged(const std::string& address, bool canGoBack) override;
    void TitleChanged(const std::string& title) override;

private:
    // Opens the address, or tells why it is not opened; false then.
    bool Open(const std::string& typed);

    SignInServices Services;
};

} // namespace websaver
