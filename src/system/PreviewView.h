#pragma once

#include <optional>
#include <string>

namespace websaver {

// The components of the two preview forms; each form has only some of them.
enum class PreviewControl {
    Image1, // the static picture (static-picture form)
    Label1, // the saver's name
    Label2, // the credit link (name form)
};

// The sizes of the preview's own window: its client area and its whole
// window with whatever frame the toolkit gives it.
struct PreviewFrame {
    int ClientWidth = 0;
    int ClientHeight = 0;
    int OuterWidth = 0;
    int OuterHeight = 0;
};

struct WindowSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The toolkit window behind a preview form. It is made as a child of the
// parent window when start-up names one, and as an ordinary top-level
// window at the design size with the design caption otherwise.
class PreviewView {
public:
    virtual ~PreviewView() = default;

    virtual PreviewFrame Frame() const = 0;
    // The parent window's outer size; nothing when there is no parent, or
    // the parent is no window (any more), so the preview was not made its
    // child.
    virtual std::optional<WindowSize> ParentSize() const = 0;
    // Places the window inside its parent: `left` and `top` may be negative
    // to put the frame out of sight.
    virtual void SetBounds(int left, int top, int outerWidth, int outerHeight) = 0;

    virtual void SetText(PreviewControl control, const std::string& text) = 0;
    virtual void SetVisible(PreviewControl control, bool visible) = 0;
    // Loads the picture file into an image component; false when it cannot
    // be read.
    virtual bool LoadPicture(PreviewControl image, const std::string& path) = 0;
    // The address a link component stands for.
    virtual std::string LinkAddress(PreviewControl link) const = 0;
    // The preview gets no entry in the desktop's task bar or pager.
    virtual void HideTaskbarEntry() = 0;
    // Ends the preview; the run ends with it.
    virtual void Close() = 0;
};

// What the window tells its form.
class PreviewEvents {
public:
    virtual ~PreviewEvents() = default;
    virtual void FormCreate() = 0;
    virtual void FormShow() = 0;
    virtual void Label2Click() = 0;
    // The parent window changed its size.
    virtual void ParentResized() = 0;
    // The parent window is gone, and the preview with it.
    virtual void ParentDestroyed() = 0;
};

} // namespace websaver
