#pragma once

#include "system/Browser.h"

#include <memory>

#include <windows.h>

namespace websaver::platform {

class ControlSite;

// The system's WebBrowser control, hosted in place through COM inside a
// child window of its own, so that the window that holds several can put
// one in front of the others. Its events reach BrowserEvents on the message
// loop's thread.
class BrowserControl final : public Browser {
public:
    // Null when the control cannot be made (no COM, no WebBrowser class).
    static std::unique_ptr<BrowserControl> Create(HWND parent, BrowserEvents& events);
    ~BrowserControl() override;

    // The child window that holds the control.
    HWND Container() const { return ContainerWindow; }
    void SetEvents(BrowserEvents* events);

    void Navigate(const std::string& address) override;
    std::string LocationURL() const override;
    BrowserOptions Options() const override;
    void SetOptions(const BrowserOptions& options) override;
    // Only the page cache asks, and the Windows build has none: no answer
    // is kept.
    DocumentResponse Response() const override { return {}; }
    // Nothing is saved: the page cache, the only user, is not part of the
    // Windows build.
    void SaveSnapshot(const std::string& path, SnapshotDone done) override;
    bool HasDocument() const override;
    void NotifyWhenDrawn() override;
    // Long pages are not scrolled by the Windows build yet: the page stays
    // at its top.
    void ScrollThrough(int32_t pauseMs, int32_t scrollMs) override;

private:
    explicit BrowserControl(HWND container);
    friend class ControlSite;
    friend LRESULT CALLBACK ContainerProc(HWND, UINT, WPARAM, LPARAM);

    HWND ContainerWindow;
    ControlSite* Site = nullptr;
};

} // namespace websaver::platform
