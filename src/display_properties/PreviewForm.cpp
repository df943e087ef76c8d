#include "display_properties/PreviewForm.h"

#include "startup/Startup.h"

namespace websaver {

namespace {

// How far the client area reaches past the parent's right and bottom edges.
constexpr int Overhang = 10;

} // namespace

void TPreviewForm::FormCreate()
{
    if (Services.Process.Start.ParentWindowHandle == 0)
        return;
    SizeToParent();
}

void TPreviewForm::ParentResized()
{
    SizeToParent();
}

void TPreviewForm::ParentDestroyed()
{
    Services.View.Close();
}

// The frame goes above and to the left of the parent's area, out of sight,
// and the client area covers the whole parent.
void TPreviewForm::SizeToParent()
{
    const std::optional<WindowSize> parent = Services.View.ParentSize();
    if (!parent) {
        // Nothing to draw into: a number that names no window, or a window
        // that went away before the preview got to it.
        Services.View.Close();
        return;
    }
    const PreviewFrame frame = Services.View.Frame();
    const int top = frame.ClientHeight - frame.OuterHeight;
    const int left = frame.ClientWidth - frame.OuterWidth;
    Services.View.SetBounds(left, top, parent->Width - left + Overhang, parent->Height - top + Overhang);
}

} // namespace websaver
