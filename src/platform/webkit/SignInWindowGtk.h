#pragma once

#include "system/SignInView.h"

struct _GtkWidget;
struct _GMainLoop;
struct _WebKitWebView;

namespace websaver::platform {

class WebEngine;

// The sign-in window on GTK 3: an ordinary window of the desktop, with back
// and reload buttons and an address entry over a web view on the saver's
// browser engine, so that what the user signs in to stays in the engine's
// site data for the pages. Pages may open the windows a sign-in takes (a
// provider's pop-up), ask for a password and show their dialogs, as in a
// browser. Closing it (its close box, SIGTERM or SIGINT) ends the run.
class SignInWindowGtk final : public SignInView {
public:
    // Opens the X display for the window; false when there is none.
    static bool OpenDisplay();

    explicit SignInWindowGtk(WebEngine& engine);
    ~SignInWindowGtk() override;
    SignInWindowGtk(const SignInWindowGtk&) = delete;
    SignInWindowGtk& operator=(const SignInWindowGtk&) = delete;

    // Lets `events` fill the window, shows it and runs the main loop until
    // the window closes.
    void Run(SignInEvents& events);

    void SetCaption(const std::string& caption) override;
    void SetAddressText(const std::string& text) override;
    void FocusAddressEntry() override;
    void SetBackEnabled(bool enabled) override;
    void SetStatusText(const std::string& text) override;
    void Navigate(const std::string& address) override;
    void GoBack() override;
    void Reload() override;

private:
    struct Signals;
    friend struct Signals;

    void Close();

    _GtkWidget* Window;
    _GtkWidget* BackButton;
    _GtkWidget* AddressEntry;
    _GtkWidget* StatusLabel;
    _WebKitWebView* View;
    SignInEvents* Events = nullptr;
    _GMainLoop* Loop;
    unsigned SignalSources[2] = {0, 0};
    bool Closed = false;
};

} // namespace websaver::platform
