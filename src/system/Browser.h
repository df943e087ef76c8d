#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace websaver {

// Download-control options of a browser control, in the order the page engine
// knows them.
enum class DownloadOption {
    DownloadImages,
    DownloadVideos,
    DownloadBGSounds,
    DontExecuteScripts,
    DontExecuteJava,
    DontExecuteActiveX,
    DontDownloadActiveX,
    ForceOfflineMode,
    DonloadInSilentMode,
    WorkOffline,
};

enum class UiOption {
    DontUse3DBorders,
    DontUseScrollBars,
};

struct BrowserOptions {
    std::set<DownloadOption> Download;
    std::set<UiOption> Ui;
    // The control's own offline switch.
    bool Offline = false;
    // The width in CSS pixels that pages are laid out at, zoomed to fill the
    // control's width exactly, with no horizontal scroll bar; 0 lays them out
    // at the control's own width.
    int32_t DesignWidth = 0;
    bool operator==(const BrowserOptions&) const = default;
};

// The HTTP answer that the document shown in a control came with.
struct DocumentResponse {
    // 0 when the document did not come over HTTP or its load failed.
    int32_t Status = 0;
    // The status line and the headers that describe the content, never
    // cookies or credentials.
    std::string HeaderInfo;
    // The Last-Modified and Expires dates, in seconds since 1970; 0 when
    // absent.
    int64_t LastModified = 0;
    int64_t Expires = 0;
};

// Bytes written, or nullopt when nothing was saved.
using SnapshotDone = std::function<void(std::optional<uint64_t> size)>;

// One browser control: a web view inside the saver's window.
class Browser {
public:
    virtual ~Browser() = default;
    // Opens an address. An empty or all-blank address is not opened. A local
    // path (starting with '/' or holding ":\") is opened as a file:// URI.
    virtual void Navigate(const std::string& address) = 0;
    // The address of the document shown now.
    virtual std::string LocationURL() const = 0;
    virtual BrowserOptions Options() const = 0;
    virtual void SetOptions(const BrowserOptions& options) = 0;
    virtual DocumentResponse Response() const = 0;
    // Saves the document shown now, with the pictures and styles it uses,
    // as one MHTML file at `path`, readable by the user alone. It runs in the
    // background; `done` follows later, and never once the control is gone.
    virtual void SaveSnapshot(const std::string& path, SnapshotDone done) = 0;
    // The page asked for last has a document of its own in the control: its
    // server answered and the engine began to show it.
    virtual bool HasDocument() const = 0;
    // Reports DocumentDrawn once the document shown now has drawn a frame,
    // as the engine's own frame clock tells it.
    virtual void NotifyWhenDrawn() = 0;
    // A document taller than the control waits `pauseMs` at its top, then
    // scrolls smoothly to its bottom in `scrollMs`, and stays there. The
    // page's own frame clock drives it, inside the page's process.
    virtual void ScrollThrough(int32_t pauseMs, int32_t scrollMs) = 0;
};

// A script dialog (alert, confirm, prompt) a page opened.
class ScriptDialog {
public:
    virtual ~ScriptDialog() = default;
    virtual void Close() = 0;
};

// What a browser control reports to the window that holds it.
class BrowserEvents {
public:
    virtual ~BrowserEvents() = default;
    // The document, a frame of it, or a failed load has finished.
    virtual void IE1DocumentComplete(Browser& sender) = 0;
    virtual void EmbeddedWB1DownloadBegin(Browser& sender) = 0;
    // The frame that NotifyWhenDrawn waited for has been drawn.
    virtual void DocumentDrawn(Browser& sender) = 0;
    // A page asks for a new window; setting `cancel` refuses it.
    virtual void IE1NewWindow2(Browser& sender, bool& cancel) = 0;
    virtual void IE1ShowDialog(Browser& sender, ScriptDialog& dialog) = 0;
    // Status text (the hovered link) and title changes both arrive here.
    virtual void IE1StatusTextChange(Browser& sender, const std::string& text) = 0;
    // The process that renders the control's pages died; the control stays
    // usable and the next navigation starts a fresh one.
    virtual void WebProcessTerminated(Browser& sender) = 0;
};

} // namespace websaver
