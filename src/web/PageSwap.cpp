/*
 * Loads each page in a second browser behind the one shown and swaps the two once the new page has
 * drawn. OpenBehind starts the load, DocumentComplete asks for word of the drawing, and
 * DocumentDrawn, or SettlePending for a page given up, ends in Show. Pending owns nothing: it
 * points at Next or at Services.Main.
 */
#include "web/PageSwap.h"

#include "system/Log.h"
#include "web/StatusLine.h"
#include "web/WebBrowserOptions.h"

namespace websaver {

PageSwap::PageSwap(PageSwapServices services) : Services(std::move(services)) {}

void PageSwap::OpenBehind(const std::string& address)
{
    Next.reset();
    Pending = nullptr;
    HeldStatus.reset();
    if (MainShown) {
        Next = Services.Window.CreateMainBrowser(Services.Events);
        if (Next)
            ApplyBrowserOptions(*Next, Services.Setting);
        else
            // The page then loads where it is seen, as without seamless
            // changes, and is shown as soon as it has drawn.
            log::Warning("no second web browser could be made; the next page loads in the one shown");
    }
    // Set before Navigate, so that an event raised during the call already finds its sender
    // pending.
    Pending = Next ? Next.get() : Services.Main.get();
    Pending->Navigate(address);
}

bool PageSwap::SettlePending(bool showWhatItHas)
{
    if (!Pending)
        return false;
    if (showWhatItHas && Pending->HasDocument()) {
        Show();
        return true;
    }
    Next.reset();
    Pending = nullptr;
    HeldStatus.reset();
    return false;
}

Browser* PageSwap::PageBrowser() const
{
    return Pending ? Pending : Services.Main.get();
}

void PageSwap::DocumentComplete(Browser& sender)
{
    if (IsPending(sender))
        sender.NotifyWhenDrawn();
}

bool PageSwap::DocumentDrawn(Browser& sender)
{
    if (!Pending || !IsPending(sender))
        return false;
    Show();
    return true;
}

bool PageSwap::HoldStatusText(Browser& sender, const std::string& text)
{
    // A page loading in the browser already on screen is not held back; the text of one not yet
    // shown waits for Show.
    if (!Pending || !IsPending(sender) || (Pending == Services.Main.get() && MainShown))
        return false;
    HeldStatus = text;
    return true;
}

void PageSwap::Show()
{
    // Must come before the move below, which destroys the browser shown until now.
    Services.Window.ShowBrowser(*Pending);
    // The browser replaced goes here, with everything its page holds.
    if (Next)
        Services.Main = std::move(Next);
    Pending = nullptr;
    MainShown = true;
    if (HeldStatus)
        Services.Window.SetStatusText(StatusLineText(*HeldStatus));
    HeldStatus.reset();
}

} // namespace websaver
