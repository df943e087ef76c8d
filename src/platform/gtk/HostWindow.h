#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct _GtkWidget;

namespace websaver::platform {

// Another program's X window that one of ours draws inside: the monitor
// picture of a display-settings dialog, or the window xscreensaver blanks
// the screen with. Ours becomes its child at its top-left corner; the host's
// size changes and its end are passed on. Only the X display that GTK opened
// is used.
class HostWindow {
public:
    // Null when `id` names no window of the display: no such resource, a
    // resource that is not a window, or one gone already.
    static std::unique_ptr<HostWindow> Find(uint32_t id);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The host's size as last reported.
    int Width() const { return CurrentWidth; }
    int Height() const { return CurrentHeight; }
    // The screen's root window: what is drawn there lies under every other
    // window, as a desktop background does.
    bool IsRoot() const { return Root; }

    // Makes `window`, a GTK top-level window that is realized but not shown,
    // a child of the host. False when the host is gone.
    bool Adopt(_GtkWidget* window);
    // Destroys an adopted window. Its X window may be gone with the host
    // already, which is no error here.
    void DestroyAdopted();

    void SetResizedHandler(std::function<void()> handler) { Resized = std::move(handler); }
    // Runs once, when the host or the adopted window is destroyed.
    void SetGoneHandler(std::function<void()> handler) { Gone = std::move(handler); }

private:
    struct Filters;
    HostWindow(unsigned long id, int width, int height, bool root);
    // Whether an X resource is the host or one of our own.
    bool Concerns(unsigned long resource) const;

    unsigned long Id;
    unsigned long AdoptedId = 0;
    _GtkWidget* Adopted = nullptr;
    int CurrentWidth;
    int CurrentHeight;
    bool Root;
    bool Ended = false;
    std::function<void()> Resized;
    std::function<void()> Gone;
};

} // namespace websaver::platform
