/*
 * Shows a black window, as a child of a given parent or on its own, and turns its Windows messages
 * into calls on PreviewEvents. The constructor builds the window and its controls without showing
 * it; Run then calls the creation and show handlers, shows the window and pumps messages until
 * Close posts the quit message. Run must be called on the thread that constructed the object,
 * since a message loop sees only its own thread's windows. Window and Closed are shared by Close,
 * WM_DESTROY and the destructor, so that teardown runs once whichever of them starts it.
 */
#include "platform/win32/PreviewWindowWin32.h"

#include "platform/win32/Picture.h"
#include "platform/win32/WideText.h"
#include "system/CallbackGuard.h"

namespace websaver::platform {

namespace {

constexpr wchar_t PreviewClass[] = L"WebsaverPreview";
// A parent in another process tells its child nothing when it is resized:
// the preview looks this often.
constexpr UINT ParentWatchMs = 250;
constexpr UINT_PTR ParentWatchTimer = 1;
// The picture's place in the client area, in pixels; LoadPicture stretches to the same width and
// height, so the bitmap fills the control exactly.
constexpr int ImageLeft = 4, ImageTop = 4, ImageWidth = 152, ImageHeight = 112;
constexpr COLORREF NameColour = RGB(255, 255, 255);
constexpr COLORREF CreditColour = RGB(216, 216, 216);

HFONT DialogFont(int pixels, bool bold)
{
    // A negative height asks for that character height in pixels; a positive one would be taken as
    // the cell height, which includes internal leading, and give smaller letters.
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif");
}

} // namespace

// Finds the object through the window's user data. That is null while CreateWindowExW is still
// sending its first messages and again once the destructor has cleared it, and then Windows'
// default handling applies.
LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<PreviewWindowWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, reinterpret_cast<HWND>(lParam) == self->Credit ? CreditColour : NameColour);
        // The brush returned paints the control's background. It is a stock object, so nobody has
        // to delete it.
        return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    }
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == self->Credit && HIWORD(wParam) == STN_CLICKED && self->Events)
            GuardCallback("credit link click", [self] { self->Events->Label2Click(); });
        return 0;
    case WM_SETCURSOR:
        // A child control offers this message to its parent first, with its own handle in wParam.
        // TRUE ends the handling there; otherwise the class's arrow would replace the hand.
        if (reinterpret_cast<HWND>(wParam) == self->Credit) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (wParam == ParentWatchTimer)
            GuardCallback("the parent's size", [self] { self->FollowParent(); });
        return 0;
    case WM_CLOSE:
        self->Close();
        return 0;
    case WM_DESTROY:
        // Windows destroys a child with its parent: the preview ends with it.
        self->Window = nullptr;
        // Closed is already set when Close itself destroys the window, so only an end that came
        // from outside is reported. Window is cleared first, so that Close does not destroy it a
        // second time and only posts the quit message.
        if (!self->Closed) {
            if (self->Events)
                GuardCallback("the parent's end", [self] { self->Events->ParentDestroyed(); });
            self->Close();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

PreviewWindowWin32::PreviewWindowWin32(Design design, int32_t parentWindow)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PreviewWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = PreviewClass;
    RegisterClassW(&windowClass);

    const bool picture = design == Design::StaticPicture;
    if (parentWindow != 0) {
        // The handle the control panel passes is a 32-bit number, as window
        // handles are between processes.
        const HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(parentWindow)));
        // A number that names no window leaves no stray window behind.
        if (!IsWindow(parent))
            return;
        // Stays null for a handle that names no window. Window is then null too, and Run returns
        // after FormCreate.
        Parent = parent;
        RECT area{};
        GetClientRect(parent, &area);
        // A client rectangle starts at 0,0, so its right and bottom are the width and height to
        // fill. WS_VISIBLE is left out because Run shows the window once the handlers have
        // prepared it.
        Window = CreateWindowExW(0, PreviewClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, area.right, area.bottom,
                                 parent, nullptr, instance, nullptr);
    } else {
        Window = CreateWindowExW(0, PreviewClass, picture ? L"CommercePreviewForm" : L"OtherPreviewForm",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                 picture ? 696 : 517, picture ? 480 : 392, nullptr, nullptr, instance, nullptr);
    }
    if (!Window)
        return;
    // From here on messages reach this object.
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    NameFont = DialogFont(picture ? 13 : 11, true);
    CreditFont = DialogFont(11, false);
    if (picture) {
        Image = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, ImageLeft, ImageTop, ImageWidth,
                                ImageHeight, Window, nullptr, instance, nullptr);
        // Created without WS_VISIBLE: in the picture design the name stays hidden until SetVisible
        // shows it.
        Name = CreateWindowExW(0, L"STATIC", L"Label1", WS_CHILD, 8, 8, 300, 20, Window, nullptr, instance, nullptr);
    } else {
        // SS_EDITCONTROL makes a long name wrap as it would in a multi-line edit box.
        Name = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_EDITCONTROL, 8, 12, 143, 79,
                               Window, nullptr, instance, nullptr);
        const std::wstring credit = L"- Powered by websaver";
        // Without SS_NOTIFY a static control lets the mouse through to its parent and sends no
        // STN_CLICKED.
        Credit = CreateWindowExW(0, L"STATIC", credit.c_str(), WS_CHILD | WS_VISIBLE | SS_NOTIFY, 36, 95, 140, 16,
                                 Window, nullptr, instance, nullptr);
        SendMessageW(Credit, WM_SETFONT, reinterpret_cast<WPARAM>(CreditFont), FALSE);
    }
    SendMessageW(Name, WM_SETFONT, reinterpret_cast<WPARAM>(NameFont), FALSE);
}

PreviewWindowWin32::~PreviewWindowWin32()
{
    // Set before the window goes, and the user data cleared with it, so that destroying the window
    // calls no event handler. The bitmap and fonts are deleted last, when no control uses them any
    // more.
    Closed = true;
    if (Window) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
    if (Picture)
        DeleteObject(Picture);
    if (NameFont)
        DeleteObject(NameFont);
    if (CreditFont)
        DeleteObject(CreditFont);
}

// `events` is kept by pointer and must outlive every message that this window still handles.
void PreviewWindowWin32::Run(PreviewEvents& events)
{
    Events = &events;
    events.FormCreate();
    // Either handler may close the preview, so this is checked after each one, before the window
    // is used.
    if (Closed || !Window)
        return;
    events.FormShow();
    if (Closed || !Window)
        return;
    if (Parent) {
        const std::optional<WindowSize> size = ParentSize();
        // The size the timer compares with. Taken before the timer starts, it keeps the first tick
        // from reporting a resize that did not happen.
        ParentAt = size ? SIZE{size->Width, size->Height} : SIZE{};
        SetTimer(Window, ParentWatchTimer, ParentWatchMs, nullptr);
    }
    ShowWindow(Window, Parent ? SW_SHOWNA : SW_SHOW);
    MSG message;
    // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs on each timer tick. A parent whose size cannot be read counts as destroyed.
void PreviewWindowWin32::FollowParent()
{
    const std::optional<WindowSize> size = ParentSize();
    if (!size) {
        if (Events)
            Events->ParentDestroyed();
        return;
    }
    if (size->Width == ParentAt.cx && size->Height == ParentAt.cy)
        return;
    // Stored before the handler runs, so one change is reported once: from 152 × 112 to 200 × 150
    // gives a single ParentResized, and the next tick finds nothing new.
    ParentAt = {size->Width, size->Height};
    if (Events)
        Events->ParentResized();
}

// Outer less client size is what the border and caption take, which a caller needs because
// SetBounds expects outer sizes. The rectangles start zeroed, so the sizes are 0 when there is no
// window.
PreviewFrame PreviewWindowWin32::Frame() const
{
    PreviewFrame frame;
    RECT client{}, outer{};
    GetClientRect(Window, &client);
    GetWindowRect(Window, &outer);
    frame.ClientWidth = client.right;
    frame.ClientHeight = client.bottom;
    frame.OuterWidth = outer.right - outer.left;
    frame.OuterHeight = outer.bottom - outer.top;
    return frame;
}

// The outer size, border included, in pixels. Empty without a parent, after this window has
// closed, or once the parent is gone.
std::optional<WindowSize> PreviewWindowWin32::ParentSize() const
{
    RECT outer{};
    if (!Parent || !Window || !IsWindow(Parent) || !GetWindowRect(Parent, &outer))
        return std::nullopt;
    return WindowSize{outer.right - outer.left, outer.bottom - outer.top};
}

void PreviewWindowWin32::SetBounds(int left, int top, int outerWidth, int outerHeight)
{
    SetWindowPos(Window, nullptr, left, top, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Null for a control that the chosen design does not create: Image1 in the name design, Label2 in
// the picture design. Callers must check.
HWND PreviewWindowWin32::Of(PreviewControl control) const
{
    switch (control) {
    case PreviewControl::Image1:
        return Image;
    case PreviewControl::Label1:
        return Name;
    case PreviewControl::Label2:
        return Credit;
    }
    return nullptr;
}

void PreviewWindowWin32::SetText(PreviewControl control, const std::string& text)
{
    if (control == PreviewControl::Label1 && Name)
        SetWindowTextW(Name, Widen(text).c_str());
}

void PreviewWindowWin32::SetVisible(PreviewControl control, bool visible)
{
    if (const HWND component = Of(control))
        ShowWindow(component, visible ? SW_SHOWNA : SW_HIDE);
}

bool PreviewWindowWin32::LoadPicture(PreviewControl image, const std::string& path)
{
    if (image != PreviewControl::Image1 || !Image)
        return false;
    const HBITMAP picture = LoadStretchedPicture(path, ImageWidth, ImageHeight);
    if (!picture)
        return false;
    // The control gets the new bitmap before the old one is deleted, so it never has to draw a
    // deleted one. When loading fails, the old picture stays.
    SendMessageW(Image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    if (Picture)
        DeleteObject(Picture);
    Picture = picture;
    return true;
}

std::string PreviewWindowWin32::LinkAddress(PreviewControl link) const
{
    return link == PreviewControl::Label2 ? WEBSAVER_HOME_PAGE : "";
}

// The task bar looks at this style when a window is shown, so a change made before Run shows the
// window takes effect then.
void PreviewWindowWin32::HideTaskbarEntry()
{
    // A child window has no task bar entry; a window of its own is kept out
    // of it as a tool window.
    if (Window && !Parent)
        SetWindowLongPtrW(Window, GWL_EXSTYLE, GetWindowLongPtrW(Window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

// May be called repeatedly and from inside an event handler. DestroyWindow sends WM_DESTROY before
// it returns, so Closed and Window are updated first; the handler then sees an end already under
// way.
void PreviewWindowWin32::Close()
{
    if (Closed)
        return;
    Closed = true;
    if (Window) {
        const HWND window = Window;
        Window = nullptr;
        DestroyWindow(window);
    }
    PostQuitMessage(0);
}

} // namespace websaver::platform
