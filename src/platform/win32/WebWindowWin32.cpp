/*
 * Puts up a black popup, arranges the page areas and the status line inside it, and runs the
 * thread's message loop. Run offers input to the filter first and dispatches what the filter lets
 * through. WebWindowProc finds its object through the window's user data and turns size changes
 * into Layout and close requests into Close. Close runs the handler, hides the window and posts
 * the quit message that ends Run; the window itself lasts until the destructor. SetBrowserEvents
 * has to succeed before CacheIE may be called.
 */
#include "platform/win32/WebWindowWin32.h"

#include "platform/win32/BrowserControl.h"
#include "platform/win32/WideText.h"
#include "system/CallbackGuard.h"
#include "system/Log.h"

namespace websaver::platform {

namespace {

constexpr wchar_t WebWindowClass[] = L"WebsaverWebWindow";
constexpr wchar_t PanelClass[] = L"WebsaverOfflinePanel";
constexpr int StatusLineHeight = 20;

bool RegisterClasses();

// Empty for a message that is no input, which the loop then dispatches unseen by the filter. The
// WM_NC variants count too, so a press or move over a window's non-client parts, such as its
// scroll bars, is not missed.
std::optional<InputEvent> InputOf(const MSG& message)
{
    InputEvent event;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        event.Type = InputEvent::Kind::KeyDown;
        event.IsEscape = message.wParam == VK_ESCAPE;
        return event;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        event.Type = InputEvent::Kind::ButtonDown;
        event.Button = 1;
        return event;
    case WM_MBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        event.Type = InputEvent::Kind::ButtonDown;
        event.Button = 2;
        return event;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        event.Type = InputEvent::Kind::ButtonDown;
        event.Button = 3;
        return event;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // The message's own position on the screen, whichever window has it.
        event.Type = InputEvent::Kind::PointerMotion;
        event.RootX = message.pt.x;
        event.RootY = message.pt.y;
        return event;
    default:
        return std::nullopt;
    }
}

} // namespace

LRESULT CALLBACK WebWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until the constructor stores the object and again once the destructor clears it, so the
    // cases below test it before use.
    auto* self = reinterpret_cast<WebWindowWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (self)
            self->Layout();
        return 0;
    // The low four bits of wParam belong to Windows itself, so they are masked off before the
    // comparison. A request that is not kept goes on to DefWindowProcW.
    case WM_SYSCOMMAND:
        // Windows asks the foreground window before it starts a screensaver;
        // the filter decides, as for any input.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE && self && self->Filter) {
            InputEvent event;
            event.Type = InputEvent::Kind::ScreenSaveRequest;
            bool keep = false;
            GuardCallback("a screensaver request", [&] { keep = self->Filter(event); });
            if (keep)
                return 0;
        }
        break;
    // Returning 0 keeps DefWindowProcW from destroying the window, whose handle the object still
    // uses until its destructor.
    case WM_CLOSE:
        if (self)
            self->Close();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

bool RegisterClasses()
{
    // Registered once per process, at the first call; the result is remembered, so a failure is
    // not tried again.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WebWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = WebWindowClass;
        // The panel shares the background and cursor but not the procedure, so its own size and
        // close messages do not reach Layout or Close.
        WNDCLASSW panelClass = windowClass;
        panelClass.lpfnWndProc = DefWindowProcW;
        panelClass.lpszClassName = PanelClass;
        return RegisterClassW(&windowClass) != 0 && RegisterClassW(&panelClass) != 0;
    }();
    return registered;
}

} // namespace

// A failure to register or to create leaves Window null, which Created reports. The windows start
// without WS_VISIBLE and stay hidden until they are shown.
WebWindowWin32::WebWindowWin32()
{
    if (!RegisterClasses())
        return;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    Window = CreateWindowExW(WS_EX_TOOLWINDOW, WebWindowClass, L"websaver", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance,
                             nullptr);
    if (!Window)
        return;
    // Messages sent while the window was being created came before this and found no object.
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    OfflinePanel = CreateWindowExW(0, PanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                   Window, nullptr, instance, nullptr);
    StatusLine = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | SS_LEFTNOWORDWRAP, 0, 0, 0, 0,
                                 Window, nullptr, instance, nullptr);
    // The children were made with no size; this gives them their first one.
    Layout();
}

WebWindowWin32::~WebWindowWin32()
{
    // The control goes while the panel that holds it still exists. Clearing the user data next
    // keeps messages sent during DestroyWindow from reaching an object that is half gone.
    Cache.reset();
    if (Window) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
}

// The first successful call makes the control; later calls only point it at the new events. Layout
// follows because the container takes its size from the panel.
bool WebWindowWin32::SetBrowserEvents(BrowserEvents& events)
{
    if (!Cache && OfflinePanel)
        Cache = BrowserControl::Create(OfflinePanel, events);
    else if (Cache)
        Cache->SetEvents(&events);
    if (!Cache)
        return false;
    ShowWindow(Cache->Container(), SW_SHOWNA);
    Layout();
    return true;
}

void WebWindowWin32::DetachLogic()
{
    Filter = nullptr;
    CloseHandler = nullptr;
    if (Cache)
        Cache->SetEvents(nullptr);
}

void WebWindowWin32::Run()
{
    // A Close that came before the loop started means there is nothing to show.
    if (Closing || !Window)
        return;
    ShowWindow(Window, SW_SHOW);
    SetForegroundWindow(Window);
    MSG message;
    // The null window takes messages for all windows of the thread, the browser controls' children
    // included. WM_QUIT gives 0 and an error gives -1, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A kept message is not translated either, so a kept key press produces no character
        // message.
        if (FilterMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool WebWindowWin32::FilterMessage(const MSG& message)
{
    if (!Filter)
        return false;
    const std::optional<InputEvent> event = InputOf(message);
    if (!event)
        return false;
    // Stays false if the filter throws before it answers, and the message is then dispatched as
    // usual.
    bool keep = false;
    GuardCallback("the input filter", [&] { keep = Filter(*event); });
    return keep;
}

void WebWindowWin32::Layout()
{
    if (!Window)
        return;
    RECT area{};
    GetClientRect(Window, &area);
    const bool status = IsWindowVisible(StatusLine);
    // With a client area 1080 high, a visible status line leaves 1060 for the pages and sits at y
    // = 1060; a hidden one leaves all 1080.
    const int pageHeight = area.bottom - (status ? StatusLineHeight : 0);
    // Every child but the status line is a page area: the controls'
    // containers and the offline panel.
    for (HWND child = GetWindow(Window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The walk follows the stacking order, so SWP_NOZORDER also keeps it from changing
        // underfoot.
        if (child != StatusLine)
            SetWindowPos(child, nullptr, 0, 0, area.right, pageHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(StatusLine, nullptr, 0, pageHeight, area.right, StatusLineHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // This container is a child of the panel, not of the window, so the loop above does not reach
    // it. It is sized after the panel, from the panel's new client area.
    if (Cache) {
        RECT panel{};
        GetClientRect(OfflinePanel, &panel);
        SetWindowPos(Cache->Container(), nullptr, 0, 0, panel.right, panel.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void WebWindowWin32::MaximizeOnPrimaryMonitor()
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return;
    // rcMonitor is the whole monitor, taskbar included, where rcWork would leave the taskbar out.
    // If the query fails, the window keeps its place and size.
    const RECT& r = info.rcMonitor;
    PlaceAt(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A change of size brings WM_SIZE, and with it Layout.
void WebWindowWin32::PlaceAt(int left, int top, int width, int height)
{
    SetWindowPos(Window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void WebWindowWin32::MakeTopmost()
{
    SetWindowPos(Window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool WebWindowWin32::IsVisible() const
{
    return Window && IsWindowVisible(Window);
}

void WebWindowWin32::Hide()
{
    ShowWindow(Window, SW_HIDE);
}

void WebWindowWin32::Close()
{
    if (Closing)
        return;
    // Set before the handler runs, so a handler that calls Close again returns at once.
    Closing = true;
    // A saver that cannot be left is the worst it can do: whatever the close
    // handler throws, the window goes and the run ends.
    if (CloseHandler)
        GuardCallback("closing the saver", CloseHandler);
    Hide();
    PostQuitMessage(0);
}

void WebWindowWin32::InstallInputFilter(std::function<bool(const InputEvent&)> filter)
{
    Filter = std::move(filter);
}

std::unique_ptr<Browser> WebWindowWin32::CreateMainBrowser(BrowserEvents& events)
{
    std::unique_ptr<BrowserControl> control = BrowserControl::Create(Window, events);
    if (control)
        Layout();
    return control;
}

// The browser must be a BrowserControl, as those made by this class are; the cast does not check
// it. A visible offline panel is raised again afterwards, or the page just raised would cover it.
void WebWindowWin32::ShowBrowser(Browser& browser)
{
    auto& control = static_cast<BrowserControl&>(browser);
    ShowWindow(control.Container(), SW_SHOWNA);
    SetWindowPos(control.Container(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (IsWindowVisible(OfflinePanel))
        SetWindowPos(OfflinePanel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Valid only after SetBrowserEvents has returned true; before that there is no control to refer
// to.
Browser& WebWindowWin32::CacheIE()
{
    return *Cache;
}

void WebWindowWin32::SetOfflinePanelVisible(bool visible)
{
    if (visible)
        SetWindowPos(OfflinePanel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
        ShowWindow(OfflinePanel, SW_HIDE);
}

void WebWindowWin32::SetStatusLineVisible(bool visible)
{
    ShowWindow(StatusLine, visible ? SW_SHOWNA : SW_HIDE);
    Layout();
}

void WebWindowWin32::SetStatusText(const std::string& text)
{
    SetWindowTextW(StatusLine, Widen(text).c_str());
}

void WebWindowWin32::ShowMessageBox(const std::string& text, const std::string& caption)
{
    // Told once: a saver that shows the same failure again and again could
    // not be left.
    if (MessageShown)
        return;
    // Set before the box opens: the box runs a message loop of its own, and a call made from there
    // must not open a second one. Later messages are not logged either.
    MessageShown = true;
    log::Warning("%s", text.c_str());
    MessageBoxW(Window, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
}

} // namespace websaver::platform
