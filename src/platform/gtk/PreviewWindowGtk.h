#pragma once

#include "system/PreviewView.h"

#include <cstdint>
#include <memory>

struct _GtkWidget;
struct _GMainLoop;

namespace websaver::platform {

class HostWindow;

// A preview form as a GTK 3 window on X11: black, with the components of
// its form definition at their design positions. Given a parent window it
// is made that window's child, without a frame; otherwise it is an ordinary
// top-level window at the design size with the design caption. It is the
// run's main window: closing it, the parent's end or a termination signal
// ends the run. No web engine is started for it.
class PreviewWindowGtk final : public PreviewView {
public:
    enum class Design {
        StaticPicture, // CommercePreviewForm
        Name,          // OtherPreviewForm
    };

    // Opens the X display for GTK; false when there is none.
    static bool OpenDisplay();

    // A parent window of 0 means none.
    PreviewWindowGtk(Design design, int32_t parentWindow);
    ~PreviewWindowGtk() override;
    PreviewWindowGtk(const PreviewWindowGtk&) = delete;
    PreviewWindowGtk& operator=(const PreviewWindowGtk&) = delete;

    // Lets `events` size and fill the window, shows it and runs the main
    // loop until the preview closes.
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
    struct Signals;
    friend struct Signals;

    void Build(Design design);
    _GtkWidget* Of(PreviewControl control) const { return Components[static_cast<size_t>(control)]; }

    _GtkWidget* Window;
    // The widget placed on the form for each component; null where the form
    // has none.
    _GtkWidget* Components[3] = {nullptr, nullptr, nullptr};
    _GtkWidget* Label1Text = nullptr; // the name's label inside its component
    std::unique_ptr<HostWindow> Host; // set once the window is the parent's child
    PreviewEvents* Events = nullptr;
    _GMainLoop* Loop;
    unsigned SignalSources[2] = {0, 0};
    unsigned long FirstDrawHandler = 0;
    bool Closed = false;
};

} // namespace websaver::platform
