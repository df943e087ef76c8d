#pragma once

#include "system/CoverWindows.h"

struct _GtkWidget;

namespace websaver::platform {

// A cover on GTK 3 under X11: an override-redirect window like the web
// window, so that it lies over its monitor with or without a window manager,
// painted black and raised again when another window comes over it. Its
// input passes the saver's input filter like the web window's.
//
// The copy of the web window stays on the X server: an XRender composite
// from the web window into the cover with a scaling transform, so no pixel
// travels to the saver and back.
class CoverWindowGtk final : public CoverWindow {
public:
    CoverWindowGtk(_GtkWidget* source, bool cursorHidden);
    ~CoverWindowGtk() override;
    CoverWindowGtk(const CoverWindowGtk&) = delete;
    CoverWindowGtk& operator=(const CoverWindowGtk&) = delete;

    void PlaceAt(const MonitorRect& area) override;
    void Show() override;
    void MakeTopmost() override;
    void StretchCopyFromSource() override;

private:
    struct Signals;
    friend struct Signals;

    // The XRender pictures of both windows, made when both are on screen.
    bool PicturesReady();
    void FreePictures();

    _GtkWidget* Source;
    _GtkWidget* Window;
    bool CursorHidden;
    bool Topmost = false;
    unsigned long SourceWindow = 0; // the X window SourcePicture was made for
    unsigned long SourcePicture = 0;
    unsigned long CoverPicture = 0;
};

// Makes the covers of the saver's web window.
class CoverWindowsGtk final : public CoverWindowFactory {
public:
    // `source` is the web window, whose picture the covers copy.
    explicit CoverWindowsGtk(_GtkWidget* source) : Source(source) {}

    std::unique_ptr<CoverWindow> CreateCoverWindow() override;
    // Covers made from now on hide the cursor or not; the ones there are
    // follow with the saver's other windows.
    void SetCursorHidden(bool hidden) { CursorHidden = hidden; }

private:
    _GtkWidget* Source;
    bool CursorHidden = false;
};

} // namespace websaver::platform
