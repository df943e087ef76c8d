#pragma once

#include "system/Browser.h"
#include "system/Desktop.h"
#include "system/InputEvent.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace websaver {

// The toolkit window behind the web window: its placement, its components
// and its input. The window takes a keyboard and pointer grab while it is
// shown and drops it whenever it is hidden or destroyed.
class WebWindowHost {
public:
    virtual ~WebWindowHost() = default;

    // Borderless and full screen on the primary monitor.
    virtual void MaximizeOnPrimaryMonitor() = 0;
    // Borderless at this rectangle of the screen.
    virtual void PlaceAt(int left, int top, int width, int height) = 0;
    // Kept above every other window.
    virtual void MakeTopmost() = 0;
    virtual bool IsVisible() const = 0;
    // Hides the window and releases the input grab.
    virtual void Hide() = 0;
    // Closes the window: its close handler runs, then the run ends.
    virtual void Close() = 0;

    // The input filter sees every event of every saver window before it is
    // dispatched; it returns true to keep the event from the window.
    virtual void InstallInputFilter(std::function<bool(const InputEvent&)> filter) = 0;

    // A new browser control filling the area above the status line, behind
    // the ones already there, or null when the browser engine cannot be
    // created. The control goes from the window when it is destroyed.
    virtual std::unique_ptr<Browser> CreateMainBrowser(BrowserEvents& events) = 0;
    // Puts the control in front of the window's other browser controls; the
    // offline panel stays in front of them all. Until the first call, the
    // area above the status line is black.
    virtual void ShowBrowser(Browser& browser) = 0;
    // The second browser control, on the offline panel.
    virtual Browser& CacheIE() = 0;
    // The offline panel (with CacheIE) in front of MainBrowser, or hidden.
    virtual void SetOfflinePanelVisible(bool visible) = 0;
    virtual void SetStatusLineVisible(bool visible) = 0;
    virtual void SetStatusText(const std::string& text) = 0;

    // A modal message with an OK button.
    virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
};

} // namespace websaver
