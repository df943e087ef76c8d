#pragma once

#include "system/PreviewView.h"
#include "system/Shell.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace websaver::test {

// A preview window that records what the form does to it. By default it is
// the child of a 152 × 112 parent and has 4-pixel frames with a 20-pixel
// caption bar, as the preview pane of a display-settings dialog gives it.
class FakePreviewView final : public PreviewView {
public:
    PreviewFrame Frame() const override { return FrameSizes; }
    std::optional<WindowSize> ParentSize() const override { return Parent; }
    void SetBounds(int left, int top, int outerWidth, int outerHeight) override
    {
        Bounds.push_back({left, top, outerWidth, outerHeight});
    }
    void SetText(PreviewControl control, const std::string& text) override { Texts[control] = text; }
    void SetVisible(PreviewControl control, bool visible) override
    {
        if (visible)
            Visible.insert(control);
        else
            Visible.erase(control);
    }
    bool LoadPicture(PreviewControl image, const std::string& path) override
    {
        Loaded.push_back(path);
        return image == PreviewControl::Image1 && PictureReadable;
    }
    std::string LinkAddress(PreviewControl link) const override
    {
        return link == PreviewControl::Label2 ? "https://maker.example/" : "";
    }
    void HideTaskbarEntry() override { TaskbarHidden = true; }
    void Close() override { ++Closes; }

    struct Rect {
        int Left, Top, Width, Height;
        bool operator==(const Rect&) const = default;
    };

    PreviewFrame FrameSizes{696, 480, 704, 504};
    std::optional<WindowSize> Parent = WindowSize{152, 112};
    bool PictureReadable = true;

    std::vector<Rect> Bounds;
    std::map<PreviewControl, std::string> Texts;
    // Label1 starts hidden on the picture form and shown on the name form.
    std::set<PreviewControl> Visible;
    std::vector<std::string> Loaded;
    bool TaskbarHidden = false;
    int Closes = 0;
};

// Records "web <address>" and "page <path>" for each link handed over.
class FakeShell final : public Shell {
public:
    void OpenWebAddress(const std::string& address) override { Opened.push_back("web " + address); }
    void OpenLocalPageInBrowser(const std::string& path) override { Opened.push_back("page " + path); }
    std::vector<std::string> Opened;
};

} // namespace websaver::test
