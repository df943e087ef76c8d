#pragma once

#include "system/ConfigDialogView.h"

#include <array>
#include <map>
#include <optional>
#include <string>

#include <windows.h>

namespace websaver::platform {

// The settings dialog on Windows: a fixed dialog window of the form
// definition's size with its components as Windows controls, the pages in a
// tab control. The page of screens and signed-in sites is not offered: the
// Windows build has neither; its controls are kept, unshown, so that their
// settings go through OK unchanged.
class ConfigDialogWin32 final : public ConfigDialogView {
public:
    ConfigDialogWin32();
    ~ConfigDialogWin32() override;
    ConfigDialogWin32(const ConfigDialogWin32&) = delete;
    ConfigDialogWin32& operator=(const ConfigDialogWin32&) = delete;

    // Runs the form's show handler, then the message loop until the dialog
    // closes.
    void Run(ConfigDialogEvents& events);

    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    std::string Text(ConfigControl control) const override;
    void SetText(ConfigControl control, const std::string& text) override;
    void SetNumber(ConfigControl control, int value) override;
    bool Checked(ConfigControl control) const override;
    void SetChecked(ConfigControl control, bool checked) override;
    void SetEnabled(ConfigControl control, bool enabled) override;
    void SetVisible(ConfigControl control, bool visible) override;
    std::string Hint(ConfigControl control) const override;
    void SetHint(ConfigControl control, const std::string& hint) override;
    ControlBounds Bounds(ConfigControl control) const override;
    void MoveTo(ConfigControl control, int left, int top) override;
    void BringToFront(ConfigControl control) override;
    void SetHandCursor(ConfigControl control) override;
    void MakeLink(ConfigControl label) override;
    void ShowPage(ConfigControl page) override;
    void SetTabVisible(ConfigControl page, bool visible) override;
    bool LoadPicture(ConfigControl image, const std::string& path) override;
    void ShowErrorMessage(const std::string& text, const std::string& caption) override;
    bool Confirm(const std::string& text, const std::string& action, const std::string& caption) override;
    void Close() override;

    struct Component {
        HWND Window = nullptr;
        // The window that the control's position is relative to: the
        // dialog, or a page's panel.
        HWND Parent = nullptr;
        // For a spin field, its up/down buttons.
        HWND Buddy = nullptr;
        std::string HintText;
        bool Hand = false;
        bool Link = false;
    };

private:
    friend LRESULT CALLBACK ConfigDialogProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM);
    void Build();
    void FitToText(ConfigControl control);
    void RebuildTabs();
    void ShowSelectedPage();
    LRESULT Command(HWND sender, WORD code);
    LRESULT StaticColours(HDC dc, HWND control);
    bool SetCursorFor(HWND control);
    const Component* Find(HWND window) const;
    std::optional<ConfigControl> IdOf(HWND window) const;

    HWND Dialog = nullptr;
    HWND Tabs = nullptr;
    HWND Tooltips = nullptr;
    HFONT DialogFont = nullptr;
    HFONT TitleFont = nullptr;
    HFONT LinkFont = nullptr;
    HFONT CreditLinkFont = nullptr;
    HBITMAP Banner = nullptr;
    std::map<ConfigControl, Component> Components;
    // The pages in their order, and whether each has its tab.
    std::array<std::pair<ConfigControl, bool>, 4> Pages;
    ConfigControl ShownPage;
    ConfigDialogEvents* Events = nullptr;
    bool Closed = false;
};

} // namespace websaver::platform
