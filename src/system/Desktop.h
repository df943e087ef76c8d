#pragma once

#include <optional>
#include <string>
#include <vector>

namespace websaver {

struct MonitorRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const MonitorRect&) const = default;
};

struct PointerPosition {
    double X = 0;
    double Y = 0;
    bool operator==(const PointerPosition&) const = default;
};

// The desktop around the saver.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Every monitor, the primary one first.
    virtual std::vector<MonitorRect> Monitors() const = 0;
    virtual std::optional<PointerPosition> Pointer() const = 0;
    // While true, no other screensaver of the display starts.
    virtual void SetScreensaverRunning(bool running) = 0;
    // Raises or lowers the cursor's display count by one; the cursor is
    // hidden on the saver's windows while the count is below zero.
    virtual void ShowCursor(bool show) = 0;
    // Opens an http or https address in the user's web browser (the default
    // handler of its scheme), never through a shell. The result is not
    // reported.
    virtual void OpenWebAddress(const std::string& address) = 0;
    // Opens a local file in the user's web browser (the default handler of
    // text/html) whatever the file's own type, so that no packaged file can
    // start the program its type would. The result is not reported.
    virtual void OpenLocalPageInBrowser(const std::string& path) = 0;
};

} // namespace websaver
