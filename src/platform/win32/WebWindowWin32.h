#pragma once

#include "system/WebWindowHost.h"

#include <functional>
#include <memory>

#include <windows.h>

namespace websaver::platform {

class BrowserControl;

// The saver's full-screen window on Windows: a borderless popup holding the
// browser controls, the offline panel with the second control, and the
// status line. Its message loop shows every input message of the thread to
// the input filter before it is dispatched: the browser control's own child
// windows, not this one, receive the keys and the pointer. Windows has no
// grab to take: the topmost window in the foreground gets the input.
class WebWindowWin32 final : public WebWindowHost {
public:
    WebWindowWin32();
    ~WebWindowWin32() override;
    WebWindowWin32(const WebWindowWin32&) = delete;
    WebWindowWin32& operator=(const WebWindowWin32&) = delete;

    // False when the window cannot be made.
    bool Created() const { return Window != nullptr; }
    // Makes the offline panel's control with these events; false when it
    // cannot be made.
    bool SetBrowserEvents(BrowserEvents& events);
    // Runs when the window closes, before the run ends.
    void SetCloseHandler(std::function<void()> handler) { CloseHandler = std::move(handler); }
    // Drops the handlers into the logic, which goes before the window.
    void DetachLogic();
    // Shows the window and runs the message loop until it closes.
    void Run();
    // What the loop does before it dispatches a message, for the loops that
    // run inside it: true when the input filter keeps the message from its
    // window.
    bool FilterMessage(const MSG& message);

    void MaximizeOnPrimaryMonitor() override;
    void PlaceAt(int left, int top, int width, int height) override;
    void MakeTopmost() override;
    bool IsVisible() const override;
    void Hide() override;
    void Close() override;
    void InstallInputFilter(std::function<bool(const InputEvent&)> filter) override;
    std::unique_ptr<Browser> CreateMainBrowser(BrowserEvents& events) override;
    void ShowBrowser(Browser& browser) override;
    Browser& CacheIE() override;
    void SetOfflinePanelVisible(bool visible) override;
    void SetStatusLineVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption) override;

private:
    friend LRESULT CALLBACK WebWindowProc(HWND, UINT, WPARAM, LPARAM);
    void Layout();

    HWND Window = nullptr;
    HWND OfflinePanel = nullptr;
    HWND StatusLine = nullptr;
    std::unique_ptr<BrowserControl> Cache;
    std::function<bool(const InputEvent&)> Filter;
    std::function<void()> CloseHandler;
    bool Closing = false;
    bool MessageShown = false;
};

} // namespace websaver::platform
