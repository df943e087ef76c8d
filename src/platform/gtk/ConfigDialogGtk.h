#pragma once

#include "system/ConfigDialogView.h"

#include <array>
#include <string>

struct _GtkWidget;
struct _GMainLoop;

namespace websaver::platform {

// The settings dialog as a GTK 3 window: a fixed-size dialog whose client
// area of 503 × 351 pixels holds the components of the form definition at
// their design positions, with a flat look. It is the run's main window:
// closing it, by OK, Cancel, the close box or a termination signal, ends the
// run.
class ConfigDialogGtk final : public ConfigDialogView {
public:
    // Opens the X display for GTK; false when there is none.
    static bool OpenDisplay();

    ConfigDialogGtk();
    ~ConfigDialogGtk() override;
    ConfigDialogGtk(const ConfigDialogGtk&) = delete;
    ConfigDialogGtk& operator=(const ConfigDialogGtk&) = delete;

    // Lets `events` fill the dialog, shows it with the focus on Cancel and
    // runs the main loop until the dialog closes.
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

private:
    struct Signals;
    friend struct Signals;

    // One component: the widget that does the work, the one placed in its
    // parent (an event box or layout around it, or itself), the layout that
    // holds it and, for a page or group box, the one that holds its children;
    // where it sits, its hint and what it is.
    struct Component {
        _GtkWidget* Widget = nullptr;
        _GtkWidget* Placed = nullptr;
        _GtkWidget* Layout = nullptr;
        _GtkWidget* Inner = nullptr;
        int Left = 0;
        int Top = 0;
        std::string Text; // a label's text as given, before conversion for display
        std::string Hint;
        bool IsLink = false;
        bool HandCursor = false;
    };
    static constexpr size_t ComponentCount = static_cast<size_t>(ConfigControl::Button1) + 1;

    void Build();
    Component& Of(ConfigControl control) { return Components[static_cast<size_t>(control)]; }
    const Component& Of(ConfigControl control) const { return Components[static_cast<size_t>(control)]; }
    void ShowLabelText(Component& component);
    void UpdateTabs();

    _GtkWidget* Window;
    _GtkWidget* NoSequenceRadio = nullptr; // hidden: ticked when no visible radio button is
    _GtkWidget* Message = nullptr;         // the error message while it is shown
    std::array<Component, ComponentCount> Components;
    ConfigDialogEvents* Events = nullptr;
    _GMainLoop* Loop;
    unsigned SignalSources[2] = {0, 0};
    // Ticks set by the handlers raise no click events.
    bool Filling = false;
    bool Closed = false;
    std::array<bool, 4> TabShown = {true, true, true, true};
    int WantedPage = 0;
};

} // namespace websaver::platform
