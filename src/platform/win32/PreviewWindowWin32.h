#pragma once

#include "system/PreviewView.h"

#include <cstdint>

#include <windows.h>

namespace websaver::platform {

// The preview on Windows: a child window inside the window that the
// Display control panel names, black, with the saver's name and the credit
// link, or the static picture. It follows the parent's size and ends when
// Windows destroys it with its parent. Without a parent it is an ordinary
// window at the design size.
class PreviewWindowWin32 final : public PreviewView {
public:
    enum class Design { StaticPicture, Name };
    PreviewWindowWin32(Design design, int32_t parentWindow);
    ~PreviewWindowWin32() override;
    PreviewWindowWin32(const PreviewWindowWin32&) = delete;
    PreviewWindowWin32& operator=(const PreviewWindowWin32&) = delete;

    // Runs the form's creation and show handlers, then the message loop
    // until the preview closes.
    void Run(PreviewEvents& events);

    PreviewFrame Frame() const override;
    std::optional<WindowSize> ParentSize() const override;
    void SetBounds(int left, int top, int outerWidth, int outerHeight) override;
    void SetText(PreviewControl control, const std::string& text) override;
    void SetVisible(PreviewControl control, bool visible) override;
    bool LoadPicture(PreviewControl image, const std::string& path) override;
    std::string LinkAddress(PreviewControl link) const override;
    void HideTaskbarEntry() override;
    void Close() override;

private:
    friend LRESULT CALLBACK PreviewWindowProc(HWND, UINT, WPARAM, LPARAM);
    HWND Of(PreviewControl control) const;
    void FollowParent();

    HWND Parent = nullptr;
    HWND Window = nullptr;
    HWND Image = nullptr;
    HWND Name = nullptr;
    HWND Credit = nullptr;
    HFONT NameFont = nullptr;
    HFONT CreditFont = nullptr;
    HBITMAP Picture = nullptr;
    SIZE ParentAt{};
    PreviewEvents* Events = nullptr;
    bool Closed = false;
};

} // namespace websaver::platform
