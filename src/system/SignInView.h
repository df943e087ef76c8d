#pragma once

#include <string>

namespace websaver {

// What the sign-in window's handlers call. The toolkit side raises them.
class SignInEvents {
public:
    virtual ~SignInEvents() = default;
    virtual void FormShow() = 0;
    // Enter was pressed in the address entry.
    virtual void AddressEntryActivate(const std::string& text) = 0;
    virtual void BackButtonClick() = 0;
    virtual void ReloadButtonClick() = 0;
    // The browser shows another address now; `canGoBack` when it has a
    // page to go back to.
    virtual void PageChanged(const std::string& address, bool canGoBack) = 0;
    virtual void TitleChanged(const std::string& title) = 0;
};

// The sign-in window as its handlers see it: a plain browser window with an
// address entry, back and reload, on the saver's own site data.
class SignInView {
public:
    virtual ~SignInView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetAddressText(const std::string& text) = 0;
    virtual void FocusAddressEntry() = 0;
    virtual void SetBackEnabled(bool enabled) = 0;
    // A line below the page: the link under the pointer, or why an address
    // was not opened.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void Navigate(const std::string& address) = 0;
    virtual void GoBack() = 0;
    virtual void Reload() = 0;
};

} // namespace websaver
