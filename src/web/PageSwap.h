#pragma once

#include "startup/SaverSetting.h"
#include "system/Browser.h"
#include "system/WebWindowHost.h"

#include <memory>
#include <optional>
#include <string>

namespace websaver {

// What the seamless page change works with.
struct PageSwapServices {
    const TSaverSetting& Setting;
    WebWindowHost& Window;
    // Where the browsers made for the next pages report.
    BrowserEvents& Events;
    // The browser shown; the one that replaces it takes its place here.
    std::unique_ptr<Browser>& Main;
};

// Seamless page changes: the next page loads in a second browser behind the
// one shown and takes its place only once it has loaded and drawn its first
// frame, so that the screen never shows a blank or half-drawn page between
// two. The browser it replaces is released at once: there are never more
// than two. Until the first page is shown the window stays black, and that
// page loads in the main browser itself.
class PageSwap {
public:
    explicit PageSwap(PageSwapServices services);

    // The page the sequence opens next loads behind the one shown.
    void OpenBehind(const std::string& address);
    // The page loading behind is no longer waited for. With
    // `showWhatItHas` (the load limit ran out before it was drawn) it is
    // shown as far as it got, provided its server answered at all; otherwise
    // it is released and the page shown stays. True when it was shown.
    bool SettlePending(bool showWhatItHas);
    // The browser of the page opened last: the one loading behind, or the
    // one shown.
    Browser* PageBrowser() const;
    bool IsPending(const Browser& browser) const { return Pending == &browser; }
    // The document loading behind is complete: its first frame is awaited.
    void DocumentComplete(Browser& sender);
    // The page loading behind has drawn its first frame and takes the shown
    // one's place. False for any other browser's frame.
    bool DocumentDrawn(Browser& sender);
    // A status or title text of the page loading behind waits until that
    // page is shown; true when it was held.
    bool HoldStatusText(Browser& sender, const std::string& text);

private:
    void Show();

    PageSwapServices Services;
    // The second browser, while the next page loads in it.
    std::unique_ptr<Browser> Next;
    // Next, or the main browser while no page has been shown; null when no
    // page loads behind.
    Browser* Pending = nullptr;
    bool MainShown = false;
    std::optional<std::string> HeldStatus;
};

} // namespace websaver
