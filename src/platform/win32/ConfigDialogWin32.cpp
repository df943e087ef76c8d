/*
 * Builds the settings dialog from a table of components, as plain Win32 controls, and reports the
 * user's clicks to a ConfigDialogEvents handler. The constructor makes the window and lets Build
 * walk the table; Run then calls the handler's FormShow, shows the window and pumps messages until
 * Close posts the quit message. Controls on a page send their messages to its panel, which passes
 * them to the dialog's procedure, and that finds the object through the window's user data. The
 * Components map ties each ConfigControl to its window and is what the getters, setters and
 * message handlers look things up in. Handles in it are filled by Build, so the other methods
 * count on Build having run.
 */
#include "platform/win32/ConfigDialogWin32.h"

#include "platform/win32/Picture.h"
#include "platform/win32/WideText.h"
#include "system/CallbackGuard.h"

#include <commctrl.h>

#include <optional>

namespace websaver::platform {

namespace {

using C = ConfigControl;

constexpr wchar_t DialogClass[] = L"WebsaverSettings";
constexpr wchar_t PanelClass[] = L"WebsaverSettingsPage";
// The client area in pixels, without caption and borders; the constructor adds those for the
// window's outer size.
constexpr int ClientWidth = 503;
constexpr int ClientHeight = 351;
constexpr const char* DesignCaption = "Web Saver Setting";
constexpr COLORREF ShapeColour = RGB(64, 128, 128);
constexpr COLORREF LinkColour = RGB(55, 55, 255);
constexpr COLORREF CreditColour = RGB(143, 143, 143);
// What a check box or radio button adds to its caption's width, and what a
// label needs beyond its text's measure not to clip its last letter.
constexpr int BoxWidth = 20;
constexpr int LabelSlack = 3;

// Decides the window class and styles in Build. A Label or LinkLabel is one line, sized to its
// text, while a Note keeps its designed size and wraps its text inside it.
enum class Kind { Shape, Image, Label, LinkLabel, Note, Notebook, Page, GroupBox, Radio, Check, Spin, Memo, Button };

// One component of the form definition, in the order the form stacks them.
// Positions are relative to the parent: the client area, a page's panel or
// a group box.
struct Design {
    ConfigControl Id;
    Kind Type;
    // Empty for a component that lies directly on the dialog. A page names its notebook here, but
    // Build still makes its panel a child of the dialog.
    std::optional<ConfigControl> Parent;
    const wchar_t* Text;
    int Left = 0;
    int Top = 0;
    // A negative size means that Build works it out: from the text for labels and boxes, from the
    // tab control's page area for pages, and from the panel for the memo.
    int Width = -1;
    int Height = -1;
    bool Ticked = false;
    const char* Hint = nullptr;
};

// The order matters: Build looks up a parent's window while it makes the child, so a page or group
// box must come before what lies on it, and the notebook before its pages, as it supplies their
// rectangle.
const Design FormDefinition[] = {
    {C::Shape1, Kind::Shape, {}, L"", 18, 14, 468, 60},
    {C::BannerImage, Kind::Image, {}, L"", 18, 14, 468, 60},
    {C::title_label, Kind::Label, {}, L"", 28, 24},
    {C::AuthorLabel, Kind::Label, {}, L"", 476, 36},
    {C::WebsiteLabel, Kind::LinkLabel, {}, L"", 476, 51},
    {C::PageControl1, Kind::Notebook, {}, L"", 17, 85, 468, 220},
    {C::TabSheet1, Kind::Page, C::PageControl1, L"Options"},
    {C::FlatGroupBox17, Kind::GroupBox, C::TabSheet1, L"Display Sequence", 20, 15, 169, 92},
    {C::WebNormalizeRadio, Kind::Radio, C::FlatGroupBox17, L"Normalize", 12, 22},
    {C::WebShuffleRadio, Kind::Radio, C::FlatGroupBox17, L"Shuffle", 12, 43},
    {C::IntelliRadio, Kind::Radio, C::FlatGroupBox17, L"Intelligent Random", 12, 64, -1, -1, true,
     "Display all in random order"},
    {C::FlatGroupBox16, Kind::GroupBox, C::TabSheet1, L"Page Actions", 205, 15, 235, 92},
    {C::WebOfflineCheck, Kind::Check, C::FlatGroupBox16, L"Force Offline", 14, 27},
    {C::WebStopPopupCheck, Kind::Check, C::FlatGroupBox16, L"Stop Popup Window", 106, 27, -1, -1, true},
    {C::WebHideScrollBarCheck, Kind::Check, C::FlatGroupBox16, L"Hide Scrollbar", 14, 57, -1, -1, true},
    {C::WebFlatBorderCheck, Kind::Check, C::FlatGroupBox16, L"Flat Border", 106, 57, -1, -1, true},
    {C::WebStatusCheck, Kind::Check, C::TabSheet1, L"Show explorer status bar", 26, 120, -1, -1, true},
    {C::WebLastPageCheck, Kind::Check, C::TabSheet1, L"Open last page in Browser when screensaver exits", 173, 120,
     -1, -1, true},
    {C::Label21, Kind::Label, C::TabSheet1, L"Page display interval (secs):", 27, 147},
    {C::WebIntervalSpin, Kind::Spin, C::TabSheet1, L"10", 168, 145, 59, 20},
    {C::PlayMusicCheck, Kind::Check, C::TabSheet1, L"Play background music", 240, 145, -1, -1, true},
    {C::TabSheet4, Kind::Page, C::PageControl1, L"Exit Conditions"},
    {C::FlatGroupBox6, Kind::GroupBox, C::TabSheet4, L"Saver Exit Conditions", 20, 15, 255, 96},
    {C::MouseMoveCheck, Kind::Check, C::FlatGroupBox6, L"Mouse Move Event", 20, 21},
    {C::MousePressCheck, Kind::Check, C::FlatGroupBox6, L"Mouse Button Press", 20, 45},
    {C::KeyboardCheck, Kind::Check, C::FlatGroupBox6, L"Keyboard Button Press", 20, 69},
    {C::ShowCursorCheck, Kind::Check, C::TabSheet4, L"Show mouse cursor && Ignore mouse events", 32, 122},
    {C::EscKeyCheck, Kind::Check, C::TabSheet4, L"Exit only when press ESC key ", 32, 146},
    {C::TabSheet5, Kind::Page, C::PageControl1, L"Screens and sites"},
    {C::ScreensGroupBox, Kind::GroupBox, C::TabSheet5, L"Screens", 20, 15, 205, 150},
    {C::WebMonitorPagesCheck, Kind::Check, C::ScreensGroupBox, L"A page of its own on every monitor", 12, 22},
    {C::WebSeamlessCheck, Kind::Check, C::ScreensGroupBox, L"Seamless page changes", 12, 44, -1, -1, true},
    {C::WebAutoScrollCheck, Kind::Check, C::ScreensGroupBox, L"Scroll long pages to their end", 12, 66},
    {C::DesignWidthLabel, Kind::Label, C::ScreensGroupBox, L"Fit pages made for a width of:", 12, 92},
    {C::WebDesignWidthSpin, Kind::Spin, C::ScreensGroupBox, L"0", 12, 108, 66, 20},
    {C::DesignWidthNote, Kind::Note, C::ScreensGroupBox, L"pixels (0: as they are)", 84, 111, 115, 16},
    {C::SitesGroupBox, Kind::GroupBox, C::TabSheet5, L"Signed-in sites", 240, 15, 200, 150},
    {C::SitesLabel, Kind::Note, C::SitesGroupBox, L"", 12, 20, 176, 30},
    {C::SignInButton, Kind::Button, C::SitesGroupBox, L"&Sign in to a site", 12, 54, 176, 25},
    {C::ForgetSitesButton, Kind::Button, C::SitesGroupBox, L"&Forget signed-in sites", 12, 86, 176, 25},
    {C::SitesStatusLabel, Kind::Note, C::SitesGroupBox, L"", 12, 118, 176, 26},
    {C::TabSheet2, Kind::Page, C::PageControl1, L"Readme"},
    {C::memo1, Kind::Memo, C::TabSheet2, L""},
    {C::_Text2vexel, Kind::Label, {}, L"- Powered by", 34, 322},
    {C::_TextWebsite, Kind::LinkLabel, {}, L"websaver", 99, 322, -1, -1, false, WEBSAVER_HOME_PAGE},
    {C::_BtnOK, Kind::Button, {}, L"&OK", 319, 315, 73, 25},
    {C::Button1, Kind::Button, {}, L"&Cancel", 401, 315, 73, 25},
};

// A click on one of these boxes is reported through the same event, ShowCursorCheckClick.
constexpr ConfigControl ExitBoxes[] = {C::MouseMoveCheck, C::MousePressCheck, C::KeyboardCheck, C::ShowCursorCheck,
                                       C::EscKeyCheck};

// Gives null for an id that the table lacks. RebuildTabs and LoadPicture use the result unchecked,
// since the ids they pass are in the table.
const Design* DesignOf(ConfigControl id)
{
    for (const Design& design : FormDefinition)
        if (design.Id == id)
            return &design;
    return nullptr;
}

HFONT MakeFont(const wchar_t* face, int pixels, bool underline)
{
    // A negative height asks for the height of the characters themselves; a positive one would be
    // taken as the cell height, with the internal leading included, and give smaller letters.
    return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

bool IsLabel(Kind kind)
{
    return kind == Kind::Label || kind == Kind::LinkLabel;
}

} // namespace

// The pages' panels hand their controls' messages to the dialog, which
// handles them all.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_DRAWITEM:
    case WM_SETCURSOR:
    case WM_NOTIFY:
        // The root window is the dialog, however deep the panel lies. The comparison keeps a panel
        // without a parent from sending the message to itself without end.
        if (const HWND dialog = GetAncestor(window, GA_ROOT); dialog != window)
            return SendMessageW(dialog, message, wParam, lParam);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ConfigDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The user data is null while the window is being created and again once Close or the
    // destructor has cleared it, so messages in those phases get the default handling and touch no
    // member.
    auto* self = reinterpret_cast<ConfigDialogWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        // A control's message carries its window handle in lParam. The handle identifies the
        // sender, because the controls are created without ids of their own.
        if (lParam)
            return self->Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        break;
    case WM_NOTIFY:
        // The tab control sends this when the user picks another tab, not when the program selects
        // one, so RebuildTabs has to call ShowSelectedPage itself.
        if (reinterpret_cast<NMHDR*>(lParam)->hwndFrom == self->Tabs &&
            reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) {
            self->ShowSelectedPage();
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return self->StaticColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM: {
        // The banner's frame: an outline, no fill.
        const auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        const HPEN pen = CreatePen(PS_SOLID, 1, ShapeColour);
        const HGDIOBJ oldPen = SelectObject(item->hDC, pen);
        const HGDIOBJ oldBrush = SelectObject(item->hDC, GetStockObject(NULL_BRUSH));
        Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
        // The old brush and pen go back into the device context first, as a pen must not be
        // deleted while it is still selected.
        SelectObject(item->hDC, oldBrush);
        SelectObject(item->hDC, oldPen);
        DeleteObject(pen);
        return TRUE;
    }
    case WM_SETCURSOR:
        // wParam is the window under the pointer, which may be a child. Returning TRUE stops the
        // default handling from setting the class cursor over the hand.
        if (self->SetCursorFor(reinterpret_cast<HWND>(wParam)))
            return TRUE;
        break;
    case WM_CLOSE:
        // The close box stores nothing, as Cancel does.
        self->Close();
        // Close has already destroyed the window; the default handling would try to destroy it
        // again.
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ConfigDialogWin32::ConfigDialogWin32()
    : Pages{{{C::TabSheet1, true}, {C::TabSheet4, true}, {C::TabSheet5, false}, {C::TabSheet2, true}}},
      ShownPage(C::TabSheet1)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW dialogClass{};
    dialogClass.lpfnWndProc = ConfigDialogProc;
    dialogClass.hInstance = instance;
    dialogClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    dialogClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialogClass.lpszClassName = DialogClass;
    // The result is not checked: for a second dialog in the same process the class exists already,
    // the call fails and the first registration serves.
    RegisterClassW(&dialogClass);
    WNDCLASSW panelClass = dialogClass;
    panelClass.lpfnWndProc = PanelProc;
    panelClass.lpszClassName = PanelClass;
    RegisterClassW(&panelClass);

    // A fixed dialog frame around the design's client area, centred.
    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    constexpr DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame{0, 0, ClientWidth, ClientHeight};
    // Grows the rectangle outwards, so its left and top turn negative and the size has to be taken
    // as a difference. With a frame of 3 pixels at each side, left is -3, right is 506 and the
    // width 509.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    Dialog = CreateWindowExW(exStyle, DialogClass, Widen(DesignCaption).c_str(), style,
                             (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                             width, height, nullptr, nullptr, instance, nullptr);
    // Without a window there is nothing to build, and Run returns at once for the same reason.
    if (!Dialog)
        return;
    // Set before Build, so that the messages the new controls send already find the object.
    SetWindowLongPtrW(Dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DialogFont = MakeFont(L"MS Sans Serif", 11, false);
    TitleFont = MakeFont(L"Comic Sans MS", 19, false);
    LinkFont = MakeFont(L"MS Sans Serif", 12, true);
    CreditLinkFont = MakeFont(L"MS Sans Serif", 11, true);
    // Owned by the dialog, so Windows destroys it together with the dialog.
    Tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Dialog, nullptr, instance, nullptr);
    Build();
}

void ConfigDialogWin32::Build()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RECT pageArea{};
    // Only the first radio button starts a group. The others join it, so that ticking one clears
    // the rest and the arrow keys move among them; the next check box, with a group of its own,
    // ends it. A second set of radio buttons would need its own start.
    bool firstRadio = true;
    for (const Design& design : FormDefinition) {
        // Where the component goes: the dialog, or the panel of the page it
        // is on, offset by its group box.
        HWND parent = Dialog;
        int left = design.Left, top = design.Top;
        if (design.Parent && design.Type != Kind::Page) {
            const Design* container = DesignOf(*design.Parent);
            // Controls in a group box become children of the page's panel, beside the box, with
            // the two offsets added: WebShuffleRadio at 12, 43 in a box at 20, 15 is created at
            // 32, 58. Only one level of boxes is resolved this way.
            if (container && container->Type == Kind::GroupBox) {
                left += container->Left;
                top += container->Top;
                parent = Components[*container->Parent].Window;
            } else {
                parent = Components[*design.Parent].Window;
            }
        }
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        const wchar_t* windowClass = L"STATIC";
        int width = design.Width, height = design.Height;
        switch (design.Type) {
        case Kind::Shape:
            style |= SS_OWNERDRAW;
            break;
        case Kind::Image:
            // Created hidden, over the same rectangle as Shape1. LoadPicture sets the bitmap but
            // does not show the window; SetVisible does.
            style = (style & ~WS_VISIBLE) | SS_BITMAP | SS_NOTIFY | SS_REALSIZECONTROL;
            break;
        case Kind::Label:
        case Kind::LinkLabel:
            // Without SS_NOTIFY a static control lets the mouse through to its parent, and neither
            // clicks, the hand cursor nor a hint would work on it.
            style |= SS_NOTIFY | SS_LEFTNOWORDWRAP;
            break;
        case Kind::Note:
            style |= SS_LEFT;
            break;
        case Kind::Notebook:
            windowClass = WC_TABCONTROLW;
            style |= WS_CLIPSIBLINGS | WS_TABSTOP;
            break;
        case Kind::Page: {
            // A panel with a lowered bevel over the tab control's page area.
            windowClass = PanelClass;
            // Replaces the common style, so that a panel starts hidden; ShowSelectedPage shows the
            // one whose tab is selected.
            style = WS_CHILD | WS_CLIPSIBLINGS;
            exStyle = WS_EX_CONTROLPARENT | WS_EX_STATICEDGE;
            left = pageArea.left;
            top = pageArea.top;
            width = pageArea.right - pageArea.left;
            height = pageArea.bottom - pageArea.top;
            break;
        }
        case Kind::GroupBox:
            windowClass = L"BUTTON";
            style |= BS_GROUPBOX;
            break;
        case Kind::Radio:
            windowClass = L"BUTTON";
            style |= BS_AUTORADIOBUTTON | WS_TABSTOP | (firstRadio ? WS_GROUP : 0);
            firstRadio = false;
            break;
        case Kind::Check:
            windowClass = L"BUTTON";
            style |= BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
            break;
        case Kind::Spin:
            windowClass = L"EDIT";
            style |= ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP;
            break;
        case Kind::Memo: {
            windowClass = L"EDIT";
            style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL | WS_HSCROLL;
            RECT panel{};
            // The page's panel exists by now and has its final size, so the memo can fill it.
            GetClientRect(parent, &panel);
            width = panel.right;
            height = panel.bottom;
            break;
        }
        case Kind::Button:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | WS_GROUP | (design.Id == C::_BtnOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            break;
        }
        // The 10 by 16 pixels are placeholders for components without a size; FitToText replaces
        // them below.
        const HWND control = CreateWindowExW(exStyle, windowClass, design.Text, style, left, top,
                                             width < 0 ? 10 : width, height < 0 ? 16 : height, parent, nullptr,
                                             instance, nullptr);
        Component& component = Components[design.Id];
        component.Window = control;
        component.Parent = parent;
        HFONT font = DialogFont;
        if (design.Id == C::title_label)
            font = TitleFont;
        else if (design.Id == C::WebsiteLabel)
            font = LinkFont;
        else if (design.Id == C::_TextWebsite)
            font = CreditLinkFont;
        // The font must be set before FitToText runs, since that measures with the font the
        // control reports.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        component.Link = design.Type == Kind::LinkLabel;
        component.Hand = component.Link;
        if (design.Type == Kind::Notebook) {
            Tabs = control;
            GetClientRect(Tabs, &pageArea);
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            // A tab is put in just for measuring: the page area depends on the height of the tab
            // row, which an empty control would not have. RebuildTabs adds the real tabs later.
            item.pszText = const_cast<wchar_t*>(L"Options");
            TabCtrl_InsertItem(Tabs, 0, &item);
            TabCtrl_AdjustRect(Tabs, FALSE, &pageArea);
            TabCtrl_DeleteAllItems(Tabs);
            // The panels are children of the dialog and not of the tab control, so the area is
            // converted to the dialog's coordinates. The rectangle is passed as its two corner
            // points.
            MapWindowPoints(Tabs, Dialog, reinterpret_cast<POINT*>(&pageArea), 2);
        }
        if (design.Type == Kind::Spin) {
            // The arrows are a separate window that attaches itself to the right edge of the edit
            // field, which is why it needs no size here. It writes its position into the field,
            // without thousands separators, so that the text stays plain digits.
            component.Buddy = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                                              WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                                                  UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                              0, 0, 0, 0, parent, nullptr, instance, nullptr);
            SendMessageW(component.Buddy, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
            const bool interval = design.Id == C::WebIntervalSpin;
            // The range comes before the position, because a position outside the current range is
            // moved to the nearest limit.
            SendMessageW(component.Buddy, UDM_SETRANGE32, interval ? MinPageInterval : 0,
                         interval ? MaxPageInterval : MaxDesignWidth);
            SendMessageW(component.Buddy, UDM_SETPOS32, 0, interval ? 10 : 0);
        }
        if (design.Type == Kind::Radio || design.Type == Kind::Check)
            SendMessageW(control, BM_SETCHECK, design.Ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        // Tests the local width, not the table's: pages and the memo have -1 in the table but were
        // given a real width above.
        if (width < 0)
            FitToText(design.Id);
        if (design.Hint)
            SetHint(design.Id, design.Hint);
    }
    // The panels come after the tab control in the stacking order, so they
    // are drawn over its page area.
    RebuildTabs();
}

// The windows go first and the fonts and the banner after them, as the controls use these until
// they are destroyed. Unlike Close, this posts no quit message.
ConfigDialogWin32::~ConfigDialogWin32()
{
    Closed = true;
    if (Dialog) {
        SetWindowLongPtrW(Dialog, GWLP_USERDATA, 0);
        DestroyWindow(Dialog);
    }
    for (const HGDIOBJ object : {static_cast<HGDIOBJ>(DialogFont), static_cast<HGDIOBJ>(TitleFont),
                                 static_cast<HGDIOBJ>(LinkFont), static_cast<HGDIOBJ>(CreditLinkFont),
                                 static_cast<HGDIOBJ>(Banner)})
        if (object)
            DeleteObject(object);
}

void ConfigDialogWin32::Run(ConfigDialogEvents& events)
{
    if (!Dialog)
        return;
    Events = &events;
    GuardCallback("showing the settings", [&] { events.FormShow(); });
    // The handler may already have closed the dialog in FormShow, and then there is no window left
    // to show.
    if (Closed)
        return;
    ShowWindow(Dialog, SW_SHOW);
    SetForegroundWindow(Dialog);
    SetFocus(Components[C::Button1].Window);
    MSG message;
    // No window filter, so other windows of this thread get their messages too while the dialog is
    // open. The loop ends on the quit message, for which GetMessageW gives 0, and on an error, for
    // which it gives -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys, Enter for OK, Escape and the access keys.
        if (Dialog && IsDialogMessageW(Dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Sizes a label, check box or radio button to its current text and font and leaves its position
// alone. Other kinds keep their size, so SetText can call this for any control.
void ConfigDialogWin32::FitToText(ConfigControl control)
{
    const Design* design = DesignOf(control);
    const Component& component = Components[control];
    if (!design || !component.Window)
        return;
    const bool box = design->Type == Kind::Check || design->Type == Kind::Radio;
    if (!IsLabel(design->Type) && !box)
        return;
    // One more character than the text, for the terminating null that GetWindowTextW writes; the
    // resize to the returned count then cuts it off again.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(component.Window)) + 1, L'\0');
    text.resize(GetWindowTextW(component.Window, text.data(), static_cast<int>(text.size())));
    const HDC dc = GetDC(component.Window);
    // A fresh device context holds the system font, so the control's own font is selected for the
    // measuring and taken out before the release.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(component.Window, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    // An empty text is measured as a space to get the height of a line. Ampersands count as the
    // control draws them, so a doubled one takes the width of one.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(component.Window, dc);
    // A caption measuring 100 by 13 pixels gives a label of 103 by 13 and a check box of 123 by
    // 15. An empty label gets no width but keeps its line height.
    SetWindowPos(component.Window, nullptr, 0, 0, (text.empty() ? 0 : extent.right + LabelSlack) + (box ? BoxWidth : 0),
                 extent.bottom + (box ? 2 : 0), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the tabs anew from the pages marked as shown, in the order of Pages, and then brings the
// panels in line with the selected tab.
void ConfigDialogWin32::RebuildTabs()
{
    TabCtrl_DeleteAllItems(Tabs);
    int index = 0;
    for (const auto& [page, shown] : Pages) {
        if (!shown)
            continue;
        const Design* design = DesignOf(page);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<wchar_t*>(design->Text);
        // Each tab carries its page's id, since its position does not tell the page: with
        // TabSheet5 left out, TabSheet2 is fourth in Pages but has tab index 2.
        item.lParam = static_cast<LPARAM>(page);
        TabCtrl_InsertItem(Tabs, index++, &item);
    }
    // The page shown stays shown when it still has its tab.
    int selected = 0;
    // When the page shown has lost its tab, the first tab stays selected and ShowSelectedPage
    // makes its page the new ShownPage.
    for (int i = 0; i < index; ++i) {
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        TabCtrl_GetItem(Tabs, i, &item);
        if (static_cast<ConfigControl>(item.lParam) == ShownPage)
            selected = i;
    }
    TabCtrl_SetCurSel(Tabs, selected);
    ShowSelectedPage();
}

void ConfigDialogWin32::ShowSelectedPage()
{
    const int selected = TabCtrl_GetCurSel(Tabs);
    std::optional<ConfigControl> page;
    // Without any tab the selection is -1; page then stays empty, equals no entry below, and all
    // panels are hidden.
    if (selected >= 0) {
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        TabCtrl_GetItem(Tabs, selected, &item);
        page = static_cast<ConfigControl>(item.lParam);
        ShownPage = *page;
    }
    for (const auto& [each, shown] : Pages) {
        const HWND panel = Components[each].Window;
        if (each == page) {
            SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        } else {
            ShowWindow(panel, SW_HIDE);
        }
    }
}

const ConfigDialogWin32::Component* ConfigDialogWin32::Find(HWND window) const
{
    // Searches by the main window only, so the arrows beside a number field are not found as a
    // component.
    for (const auto& [id, component] : Components)
        if (component.Window == window)
            return &component;
    return nullptr;
}

std::optional<ConfigControl> ConfigDialogWin32::IdOf(HWND window) const
{
    for (const auto& [id, component] : Components)
        if (component.Window == window)
            return id;
    return std::nullopt;
}

LRESULT ConfigDialogWin32::Command(HWND sender, WORD code)
{
    const std::optional<ConfigControl> id = IdOf(sender);
    // Events is set by Run, so notifications that arrive while the controls are being built end
    // here.
    if (!id || !Events)
        return 0;
    const ConfigControl control = *id;
    // Check boxes and radio buttons switch their state before this arrives, so a handler reads the
    // new state through Checked. SetChecked sends no click, so a handler may call it without being
    // called again.
    if (code == BN_CLICKED) {
        if (control == C::_BtnOK)
            GuardCallback("OK", [this] { Events->_BtnOKClick(); });
        else if (control == C::Button1)
            GuardCallback("Cancel", [this] { Events->Button1Click(); });
        else if (control == C::SignInButton)
            GuardCallback("signing in", [this] { Events->SignInButtonClick(); });
        else if (control == C::ForgetSitesButton)
            GuardCallback("forgetting the signed-in sites", [this] { Events->ForgetSitesButtonClick(); });
        else
            for (const ConfigControl box : ExitBoxes)
                if (control == box)
                    GuardCallback("an exit condition", [this] { Events->ShowCursorCheckClick(); });
    }
    // A static control's click comes with the same code as a button's.
    if (code == STN_CLICKED && Components[control].Link)
        GuardCallback("a link", [this, control] { Events->_TextWebsiteClick(control); });
    // The banner reports its click whether or not it is marked as a link; SetHandCursor changes
    // just the pointer over a control.
    if (code == STN_CLICKED && control == C::BannerImage)
        GuardCallback("the banner", [this] { Events->BannerImageClick(); });
    return 0;
}

LRESULT ConfigDialogWin32::StaticColours(HDC dc, HWND control)
{
    const std::optional<ConfigControl> id = IdOf(control);
    SetBkMode(dc, TRANSPARENT);
    // Tested before the links, because _TextWebsite is a link too and would otherwise get the link
    // colour. An empty id equals neither.
    if (id == C::_Text2vexel || id == C::_TextWebsite)
        SetTextColor(dc, CreditColour);
    else if (id && Components[*id].Link)
        SetTextColor(dc, LinkColour);
    else
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The control paints its background with this brush. It belongs to the system and is not to be
    // deleted. Read-only edit fields ask through the same message, so the readme gets the dialog's
    // background as well.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

bool ConfigDialogWin32::SetCursorFor(HWND control)
{
    const Component* component = Find(control);
    if (!component || !component->Hand)
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}

std::string ConfigDialogWin32::Caption() const
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Dialog)) + 1, L'\0');
    text.resize(GetWindowTextW(Dialog, text.data(), static_cast<int>(text.size())));
    return Narrow(text);
}

void ConfigDialogWin32::SetCaption(const std::string& caption)
{
    SetWindowTextW(Dialog, Widen(caption).c_str());
}

// Gives an empty string for an unknown control. For a number field this is what stands in the edit
// field, including digits typed by hand, which the arrows' range does not limit.
std::string ConfigDialogWin32::Text(ConfigControl control) const
{
    const auto found = Components.find(control);
    if (found == Components.end() || !found->second.Window)
        return {};
    const HWND window = found->second.Window;
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return Narrow(text);
}

void ConfigDialogWin32::SetText(ConfigControl control, const std::string& text)
{
    std::wstring wide = Widen(text);
    // The readme is shown with Windows' line ends.
    if (control == C::memo1) {
        std::wstring lines;
        for (size_t i = 0; i < wide.size(); ++i) {
            // Adds a carriage return only where none precedes the line feed: "a\nb" becomes
            // "a\r\nb", and "a\r\nb" stays as it is. The test for the first character keeps the
            // look back inside the string.
            if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r'))
                lines += L'\r';
            lines += wide[i];
        }
        wide = lines;
    }
    SetWindowTextW(Components[control].Window, wide.c_str());
    FitToText(control);
}

void ConfigDialogWin32::SetNumber(ConfigControl control, int value)
{
    const Component& component = Components[control];
    // Goes through the arrows, so that their position and the field's text agree and the value is
    // held within the range.
    if (component.Buddy)
        SendMessageW(component.Buddy, UDM_SETPOS32, 0, value);
    else
        SetWindowTextW(component.Window, std::to_wstring(value).c_str());
}

bool ConfigDialogWin32::Checked(ConfigControl control) const
{
    const auto found = Components.find(control);
    return found != Components.end() && SendMessageW(found->second.Window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ConfigDialogWin32::SetChecked(ConfigControl control, bool checked)
{
    SendMessageW(Components[control].Window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ConfigDialogWin32::SetEnabled(ConfigControl control, bool enabled)
{
    EnableWindow(Components[control].Window, enabled);
}

void ConfigDialogWin32::SetVisible(ConfigControl control, bool visible)
{
    const Component& component = Components[control];
    // Shows without activating, so the focus stays where it is. On a hidden page the control
    // appears only once its panel does. The arrows are a window of their own and have to follow.
    ShowWindow(component.Window, visible ? SW_SHOWNA : SW_HIDE);
    if (component.Buddy)
        ShowWindow(component.Buddy, visible ? SW_SHOWNA : SW_HIDE);
}

std::string ConfigDialogWin32::Hint(ConfigControl control) const
{
    const auto found = Components.find(control);
    return found == Components.end() ? std::string() : found->second.HintText;
}

void ConfigDialogWin32::SetHint(ConfigControl control, const std::string& hint)
{
    Component& component = Components[control];
    // Kept apart from the tooltip window, so that Hint answers even when that could not be made.
    component.HintText = hint;
    if (!Tooltips || !component.Window)
        return;
    std::wstring text = Widen(hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(component.Window);
    tool.lpszText = text.data();
    // The tool is known by the dialog and the control's handle. Removing it first makes a second
    // call replace the hint, and an empty text leave the control without one.
    SendMessageW(Tooltips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!text.empty())
        SendMessageW(Tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The position is relative to the parent window, in the same coordinates that MoveTo takes. For a
// control in a group box that is the page's panel, so it differs from the table by the box's
// offset.
ControlBounds ConfigDialogWin32::Bounds(ConfigControl control) const
{
    const auto found = Components.find(control);
    if (found == Components.end() || !found->second.Window)
        return {};
    RECT r{};
    GetWindowRect(found->second.Window, &r);
    MapWindowPoints(nullptr, found->second.Parent, reinterpret_cast<POINT*>(&r), 2);
    return ControlBounds{r.left, r.top, r.right - r.left};
}

void ConfigDialogWin32::MoveTo(ConfigControl control, int left, int top)
{
    SetWindowPos(Components[control].Window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ConfigDialogWin32::BringToFront(ConfigControl control)
{
    SetWindowPos(Components[control].Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ConfigDialogWin32::SetHandCursor(ConfigControl control)
{
    Components[control].Hand = true;
}

void ConfigDialogWin32::MakeLink(ConfigControl label)
{
    Component& component = Components[label];
    component.Link = true;
    component.Hand = true;
    // LinkFont is larger than the dialog's font as well as underlined, so the label has to be
    // measured again afterwards.
    SendMessageW(component.Window, WM_SETFONT, reinterpret_cast<WPARAM>(LinkFont), TRUE);
    FitToText(label);
}

// A page without a tab cannot be shown this way: RebuildTabs then falls back to the first tab.
void ConfigDialogWin32::ShowPage(ConfigControl page)
{
    ShownPage = page;
    RebuildTabs();
}

void ConfigDialogWin32::SetTabVisible(ConfigControl page, bool visible)
{
    // The page of screens and sites stays out: the Windows build has
    // neither.
    if (page == C::TabSheet5)
        return;
    for (auto& [each, shown] : Pages)
        if (each == page)
            shown = visible;
    RebuildTabs();
}

bool ConfigDialogWin32::LoadPicture(ConfigControl image, const std::string& path)
{
    if (image != C::BannerImage)
        return false;
    const Design* design = DesignOf(image);
    // The picture is stretched to the designed size of the banner. When loading fails, the earlier
    // picture stays in place.
    const HBITMAP picture = LoadStretchedPicture(path, design->Width, design->Height);
    if (!picture)
        return false;
    const HWND window = Components[image].Window;
    SendMessageW(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    SetWindowPos(window, nullptr, 0, 0, design->Width, design->Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The old bitmap is deleted only after the control has been given the new one. The dialog owns
    // the current bitmap until the next load or its destruction.
    if (Banner)
        DeleteObject(Banner);
    Banner = picture;
    return true;
}

void ConfigDialogWin32::ShowErrorMessage(const std::string& text, const std::string& caption)
{
    MessageBoxW(Dialog, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

bool ConfigDialogWin32::Confirm(const std::string& text, const std::string& action, const std::string& caption)
{
    // A message box has no buttons of a caller's naming: the question says
    // what OK does.
    const std::string question = text + "\n\nOK: " + action;
    // Cancel is the default button, so pressing Enter out of habit confirms nothing. Closing the
    // box counts as Cancel too.
    return MessageBoxW(Dialog, Widen(question).c_str(), Widen(caption).c_str(),
                       MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

void ConfigDialogWin32::Close()
{
    if (Closed)
        return;
    // Set before anything is destroyed, so that a nested or repeated call returns at once and only
    // one quit message is posted.
    Closed = true;
    if (Dialog) {
        const HWND dialog = Dialog;
        // Dialog and the user data are cleared before the window is destroyed: the messages sent
        // during the destruction then reach no handler, and the destructor does not destroy the
        // window a second time.
        Dialog = nullptr;
        SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
        DestroyWindow(dialog);
    }
    // Ends the loop in Run, which goes on to return to its caller.
    PostQuitMessage(0);
}

} // namespace websaver::platform
