/*
 * Embeds the Windows WebBrowser control in a black child window and turns its COM events into
 * BrowserEvents calls. BrowserControl owns the container window and one ControlSite, which holds
 * the control's COM pointers, the options in force and whether a document is shown. Calls such as
 * Navigate go down through the site to the control. The control calls back into the site for its
 * window, flags and download settings, and into the nested sink for its events. Failed loads and
 * drawn pages take a detour as messages posted to the container, so the thread has to run a
 * message loop for them to arrive.
 */
#include "platform/win32/BrowserControl.h"

#include "platform/win32/WideText.h"
#include "system/CallbackGuard.h"
#include "system/Log.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ole2.h>
#include <oleidl.h>

namespace websaver::platform {

namespace {

constexpr wchar_t ContainerClass[] = L"WebsaverBrowserContainer";
// Posted to the container, so that what a handler does (navigate again,
// close the saver) never runs inside the control's own call.
constexpr UINT LoadFailedMessage = WM_APP + 1;
constexpr UINT DrawnMessage = WM_APP + 2;

// Folds the chosen options into the one bit mask the control asks for. The image, video and sound
// bits permit something while the rest forbid or restrict, so an empty set gives 0: no images,
// videos or sounds, yet scripts still run. Images together with no scripts gives 0x10 | 0x80 =
// 0x90.
DWORD DownloadControlFlags(const BrowserOptions& options)
{
    DWORD flags = 0;
    for (const DownloadOption option : options.Download) {
        switch (option) {
        case DownloadOption::DownloadImages: flags |= DLCTL_DLIMAGES; break;
        case DownloadOption::DownloadVideos: flags |= DLCTL_VIDEOS; break;
        case DownloadOption::DownloadBGSounds: flags |= DLCTL_BGSOUNDS; break;
        case DownloadOption::DontExecuteScripts: flags |= DLCTL_NO_SCRIPTS; break;
        case DownloadOption::DontExecuteJava: flags |= DLCTL_NO_JAVA; break;
        case DownloadOption::DontExecuteActiveX: flags |= DLCTL_NO_RUNACTIVEXCTLS; break;
        case DownloadOption::DontDownloadActiveX: flags |= DLCTL_NO_DLACTIVEXCTLS; break;
        case DownloadOption::ForceOfflineMode: flags |= DLCTL_FORCEOFFLINE; break;
        case DownloadOption::DonloadInSilentMode: flags |= DLCTL_SILENT; break;
        case DownloadOption::WorkOffline: flags |= DLCTL_OFFLINEIFNOTCONNECTED; break;
        }
    }
    return flags;
}

// Event arguments come as a string, as a reference to one, or as a reference to another VARIANT
// that holds it. One level of that wrapping is taken off first. A null string or any other type
// gives empty text, so callers need not check.
std::string TextOf(const VARIANT& value)
{
    const VARIANT* v = &value;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    // The length comes from the BSTR itself, so characters after an embedded null are kept.
    if (v->vt == VT_BSTR && v->bstrVal)
        return Narrow(std::wstring_view(v->bstrVal, SysStringLen(v->bstrVal)));
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal)
        return Narrow(std::wstring_view(*v->pbstrVal, SysStringLen(*v->pbstrVal)));
    return {};
}

// Unwraps like TextOf, but takes a plain 32-bit integer only; every other type gives 0.
long NumberOf(const VARIANT& value)
{
    const VARIANT* v = &value;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    // A status can be an HTTP code or an HRESULT: 404 comes through here as 404 and is logged as
    // 0x00000194.
    return v->vt == VT_I4 ? v->lVal : 0;
}

} // namespace

// The control's host: the site the control asks for its window, its frame,
// its options (the ambient download control, the user-interface flags) and
// the receiver of its events. Owned by the BrowserControl; COM's counts
// are kept for the control's sake but never free it.
class ControlSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDocHostUIHandler,
                          public IDispatch {
public:
    ControlSite(BrowserControl& owner, BrowserEvents& events) : Events(&events), Owner(owner) {}

    // Events of DWebBrowserEvents2, a dispatch interface of its own.
    class EventSink final : public IDispatch {
    public:
        explicit EventSink(ControlSite& site) : Site(site) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            // The control asks for its event interface by DIID_DWebBrowserEvents2. That is a
            // dispatch interface without methods of its own, so the plain IDispatch pointer
            // answers for it.
            if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
                *object = static_cast<IDispatch*>(this);
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
        {
            *count = 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
        {
            return E_NOTIMPL;
        }
        // Kept apart from ControlSite's own Invoke, which answers ambient property requests: both
        // are IDispatch calls, and one object could not tell by its interface which of the two was
        // meant.
        HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                         EXCEPINFO*, UINT*) override
        {
            // The handlers run inside a COM call, which no C++ exception may leave, hence the
            // guard. The control gets S_OK whatever the handler did.
            GuardCallback("a browser control event", [&] { Site.OnEvent(id, *parameters); });
            return S_OK;
        }

    private:
        ControlSite& Site;
    };

    bool Create(HWND container);
    void Destroy();
    void Resize(const RECT& area);
    void SetEvents(BrowserEvents* events) { Events = events; }

    // Null until Create gets as far as asking for it, and null again after Destroy; the methods
    // that use it check first.
    IWebBrowser2* Web = nullptr;
    BrowserOptions Current;
    // True from the moment the top-level page has been navigated to until the next Navigate or a
    // failed load. Frames inside the page do not change it.
    bool DocumentShown = false;
    // May be null, which silences the reports: each use checks it, also because a posted message
    // can arrive after the receiver was taken away.
    BrowserEvents* Events;

    void OnEvent(DISPID id, const DISPPARAMS& parameters);
    // Reports a failed load through the same event as a finished one. DocumentShown was cleared
    // when the error came, so a receiver can ask HasDocument to tell the two apart.
    void LoadFailed()
    {
        if (Events)
            Events->IE1DocumentComplete(Owner);
    }
    void Drawn()
    {
        if (Events)
            Events->DocumentDrawn(Owner);
    }

    // IUnknown, shared by every interface above.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Each base has its own vtable, so the pointer must be cast to the exact interface asked
        // for. IUnknown and IOleWindow are reachable through several bases; one fixed base answers
        // for each, and IUnknown has to give the same pointer every time because COM compares
        // objects by it.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *object = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *object = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *object = static_cast<IOleInPlaceFrame*>(this);
        else if (iid == IID_IDocHostUIHandler)
            *object = static_cast<IDocHostUIHandler*>(this);
        else if (iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The constant 1 is no real count. The site lives until ~BrowserControl deletes it, which must
    // come after Destroy has made the control let go of it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override
    {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override
    {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for the site and the frame alike
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = Owner.ContainerWindow;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override
    {
        *frame = static_cast<IOleInPlaceFrame*>(this);
        *document = nullptr;
        // The control fills the whole container, so its position and its clip are the same
        // rectangle, in the container's client coordinates.
        GetClientRect(Owner.ContainerWindow, position);
        *clip = *position;
        info->fMDIApp = FALSE;
        info->hwndFrame = Owner.ContainerWindow;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: no menus, no tool bars.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE means the key was not used up here, so the control goes on handling it.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler: no context menu, the saver's borders and scroll
    // bars.
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    // The flags are built afresh from Current at each call, so options set later count the next
    // time the control asks.
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override
    {
        info->dwFlags = DOCHOSTUIFLAG_DISABLE_HELP_MENU;
        if (Current.Ui.contains(UiOption::DontUse3DBorders))
            info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
        if (Current.Ui.contains(UiOption::DontUseScrollBars))
            info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    // S_OK says the host shows its own menus and tool bars, so the control adds none.
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                     IOleInPlaceUIWindow*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override
    {
        *key = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override
    {
        *target = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override
    {
        *external = nullptr;
        return S_FALSE;
    }
    // S_FALSE with a null result leaves the address as it is.
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override
    {
        *translated = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** result) override
    {
        *result = nullptr;
        return S_FALSE;
    }

    // IDispatch: the ambient properties, of which the download control is
    // the one the saver sets.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // The control asks here for settings of its surroundings. The refusal of all but the download
    // control leaves it to its defaults for the others.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override
    {
        if (id != DISPID_AMBIENT_DLCONTROL || !result)
            return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_I4;
        // The highest flag, the one for working offline when not connected, makes the signed value
        // negative; the control reads the bits, not the number.
        result->lVal = static_cast<LONG>(DownloadControlFlags(Current));
        return S_OK;
    }

private:
    // Tells the page itself from a frame in it, as both send the same events with their own
    // browser object as sender. COM promises a stable pointer for IUnknown only, so both sides are
    // asked for that before they are compared. A sender that is missing or no object counts as not
    // top-level.
    bool IsTopLevel(const VARIANT& sender) const
    {
        if (sender.vt != VT_DISPATCH || !sender.pdispVal || !Web)
            return false;
        IUnknown* senderUnknown = nullptr;
        IUnknown* webUnknown = nullptr;
        sender.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&senderUnknown));
        Web->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&webUnknown));
        // Two failed queries would leave two null pointers, which must not pass for the same
        // object.
        const bool same = senderUnknown && senderUnknown == webUnknown;
        if (senderUnknown)
            senderUnknown->Release();
        if (webUnknown)
            webUnknown->Release();
        return same;
    }

    BrowserControl& Owner;
    EventSink Sink{*this};
    IOleObject* Ole = nullptr;
    IConnectionPoint* EventPoint = nullptr;
    DWORD EventCookie = 0;
};

// Receives every event of the control by its number, on the control's own call. The argument count
// is checked before arguments are read, and events not listed are ignored.
void ControlSite::OnEvent(DISPID id, const DISPPARAMS& parameters)
{
    // The arguments come last first.
    const auto argument = [&parameters](UINT n) -> const VARIANT& {
        // With seven arguments, as before a navigation, argument(1), the address, is rgvarg[7 - 1
        // - 1] = rgvarg[5]. An index not below cArgs would wrap around, hence the count checks in
        // the cases below.
        return parameters.rgvarg[parameters.cArgs - 1 - n];
    };
    switch (id) {
    case DISPID_BEFORENAVIGATE2:
        if (parameters.cArgs >= 2)
            log::Debug("the browser control navigates to %s", log::MaskAddress(TextOf(argument(1))).c_str());
        break;
    case DISPID_NAVIGATECOMPLETE2:
        // Frames complete their navigation too; only the page itself makes the document count as
        // shown.
        if (parameters.cArgs >= 1 && IsTopLevel(argument(0)))
            DocumentShown = true;
        break;
    case DISPID_DOCUMENTCOMPLETE:
        // Passed on whoever sent it, so a page with frames can report more than once.
        if (Events)
            Events->IE1DocumentComplete(Owner);
        break;
    case DISPID_NAVIGATEERROR:
        // A frame that fails leaves the page standing, so it is neither logged nor reported.
        if (parameters.cArgs >= 4 && IsTopLevel(argument(0))) {
            log::Warning("the page %s could not be loaded (0x%08lX)", log::MaskAddress(TextOf(argument(1))).c_str(),
                         static_cast<unsigned long>(NumberOf(argument(3))));
            DocumentShown = false;
            // A failed load has finished too, though the control sends no
            // document-complete after it.
            PostMessageW(Owner.ContainerWindow, LoadFailedMessage, 0, 0);
        }
        break;
    case DISPID_NEWWINDOW2:
        if (parameters.cArgs >= 2 && argument(1).vt == (VT_BYREF | VT_BOOL) && Events) {
            // The flag goes both ways: it starts as what the control holds now, and what the
            // handler leaves in it goes back. VARIANT_TRUE is -1, so the value is compared with
            // VARIANT_FALSE and written with the proper constants.
            bool cancel = *argument(1).pboolVal != VARIANT_FALSE;
            Events->IE1NewWindow2(Owner, cancel);
            *argument(1).pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        }
        break;
    case DISPID_STATUSTEXTCHANGE:
    case DISPID_TITLECHANGE:
        // A new title and a new status text reach the same handler, which cannot tell them apart.
        if (parameters.cArgs >= 1 && Events)
            Events->IE1StatusTextChange(Owner, TextOf(argument(0)));
        break;
    case DISPID_DOWNLOADBEGIN:
        if (Events)
            Events->EmbeddedWB1DownloadBegin(Owner);
        break;
    default:
        break;
    }
}

// Builds the control step by step; COM must already be initialised on this thread. On failure it
// returns at once and leaves what it has so far in the members, for Destroy to release.
bool ControlSite::Create(HWND container)
{
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&Ole))))
        return false;
    // The site comes before activation, because the control asks it for its window and settings
    // while it activates.
    if (FAILED(Ole->SetClientSite(static_cast<IOleClientSite*>(this))))
        return false;
    OleSetContainedObject(Ole, TRUE);
    RECT area{};
    GetClientRect(container, &area);
    // During this call the control comes back to GetWindow and GetWindowContext, so the container
    // window must exist by now.
    if (FAILED(Ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, container,
                           &area)))
        return false;
    if (FAILED(Ole->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&Web))))
        return false;
    // A saver never shows the control's own dialogs (script errors and the
    // like).
    Web->put_Silent(VARIANT_TRUE);
    IConnectionPointContainer* points = nullptr;
    if (SUCCEEDED(Ole->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
        // If the sink cannot be connected, the point is released and cleared here; Destroy would
        // otherwise disconnect with a cookie that was never given.
        if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &EventPoint)) &&
            FAILED(EventPoint->Advise(&Sink, &EventCookie))) {
            EventPoint->Release();
            EventPoint = nullptr;
        }
        points->Release();
    }
    // Without its events no page would ever count as loaded.
    return EventPoint != nullptr;
}

// Undoes Create, however far it got: each pointer is checked and cleared, so a second call does
// nothing.
void ControlSite::Destroy()
{
    if (EventPoint) {
        // The events go first, so that stopping and closing the control no longer reach the
        // receiver.
        EventPoint->Unadvise(EventCookie);
        EventPoint->Release();
        EventPoint = nullptr;
    }
    if (Web) {
        Web->Stop();
        Web->Release();
        Web = nullptr;
    }
    if (Ole) {
        Ole->Close(OLECLOSE_NOSAVE);
        // Takes the site away from the control before the last release here, as the site is
        // deleted right after Destroy.
        Ole->SetClientSite(nullptr);
        Ole->Release();
        Ole = nullptr;
    }
}

void ControlSite::Resize(const RECT& area)
{
    if (!Ole)
        return;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(Ole->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
        // Position and clip are again the same rectangle, so nothing of the control is cut off.
        inPlace->SetObjectRects(&area, &area);
        inPlace->Release();
    }
}

// Sends the container's resizes to the control and delivers the two posted messages to the site,
// now outside any call of the control's.
LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Zero while the window is being created and once ~BrowserControl has begun; messages at those
    // times get the default handling.
    auto* control = reinterpret_cast<BrowserControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (control && control->Site) {
        switch (message) {
        case WM_SIZE: {
            // The new client size is packed into one value: 1920 by 1080 comes as 0x04380780, low
            // word 0x0780 = 1920, high word 0x0438 = 1080.
            const RECT area{0, 0, LOWORD(lParam), HIWORD(lParam)};
            control->Site->Resize(area);
            return 0;
        }
        case LoadFailedMessage:
            GuardCallback("a failed page load", [control] { control->Site->LoadFailed(); });
            return 0;
        case DrawnMessage:
            GuardCallback("a drawn page", [control] { control->Site->Drawn(); });
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

BrowserControl::BrowserControl(HWND container) : ContainerWindow(container) {}

std::unique_ptr<BrowserControl> BrowserControl::Create(HWND parent, BrowserEvents& events)
{
    // The class is registered once per process, at the first call. A failure is remembered too, so
    // later calls return null without trying again.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ContainerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = ContainerClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered)
        return nullptr;
    RECT area{};
    // A client rectangle starts at 0, 0, so its right and bottom edges serve as width and height.
    GetClientRect(parent, &area);
    // Hidden until the window shows it, behind the controls already there.
    const HWND container = CreateWindowExW(0, ContainerClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                           area.right, area.bottom, parent, nullptr, GetModuleHandleW(nullptr),
                                           nullptr);
    if (!container)
        return nullptr;
    SetWindowPos(container, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::unique_ptr<BrowserControl> control(new BrowserControl(container));
    // The site must be in place and the window must know its control before the WebBrowser control
    // is created, since creating it already calls back into both.
    control->Site = new ControlSite(*control, events);
    SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control.get()));
    // On failure the unique_ptr destroys the half-built object, which releases the COM pointers it
    // has and the container window.
    if (!control->Site->Create(container)) {
        log::Warning("the WebBrowser control cannot be created");
        return nullptr;
    }
    return control;
}

// The window forgets this object first, so that messages sent during the teardown do not reach it.
// The site goes after the control has released it, and the window last, since the control lives
// inside it.
BrowserControl::~BrowserControl()
{
    SetWindowLongPtrW(ContainerWindow, GWLP_USERDATA, 0);
    if (Site) {
        Site->Destroy();
        delete Site;
    }
    DestroyWindow(ContainerWindow);
}

void BrowserControl::SetEvents(BrowserEvents* events)
{
    Site->SetEvents(events);
}

void BrowserControl::Navigate(const std::string& address)
{
    // A blank address leaves the present page, and its DocumentShown, untouched.
    if (address.find_first_not_of(" \t\r\n") == std::string::npos || !Site->Web)
        return;
    // Cleared before the call, so that the old page does not count for the new address and an
    // event arriving during the call has the last word.
    Site->DocumentShown = false;
    BSTR target = SysAllocString(Widen(address).c_str());
    // An empty VARIANT stands for an argument left out: flags, target frame, post data and
    // headers.
    VARIANT empty;
    VariantInit(&empty);
    // Success means only that the navigation was accepted; whether the page loads is told later by
    // the events.
    const HRESULT result = Site->Web->Navigate(target, &empty, &empty, &empty, &empty);
    SysFreeString(target);
    if (FAILED(result))
        log::Warning("the browser control does not open %s (0x%08lX)", log::MaskAddress(address).c_str(),
                     static_cast<unsigned long>(result));
}

// Gives empty text when there is no control, the call fails or there is no address. The string
// belongs to the caller of get_LocationURL, so it is freed after copying.
std::string BrowserControl::LocationURL() const
{
    BSTR location = nullptr;
    if (!Site->Web || FAILED(Site->Web->get_LocationURL(&location)) || !location)
        return {};
    std::string text = Narrow(std::wstring_view(location, SysStringLen(location)));
    SysFreeString(location);
    return text;
}

BrowserOptions BrowserControl::Options() const
{
    return Site->Current;
}

void BrowserControl::SetOptions(const BrowserOptions& options)
{
    // Stored before the control is told, because the control answers the notice by asking Invoke,
    // which reads Current. Without a control the options are still kept.
    Site->Current = options;
    if (!Site->Web)
        return;
    // Set apart from the download flags, where ForceOfflineMode and WorkOffline are options of
    // their own.
    Site->Web->put_Offline(options.Offline ? VARIANT_TRUE : VARIANT_FALSE);
    // The control reads the download control anew when told it changed;
    // the user-interface flags with its next document.
    IOleControl* control = nullptr;
    if (SUCCEEDED(Site->Web->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)))) {
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
        control->Release();
    }
}

void BrowserControl::SaveSnapshot(const std::string&, SnapshotDone done)
{
    // No picture is taken here: the callback runs at once, before this returns, and gets nullopt.
    if (done)
        done(std::nullopt);
}

bool BrowserControl::HasDocument() const
{
    return Site->DocumentShown;
}

void BrowserControl::NotifyWhenDrawn()
{
    // The control paints its document itself; once a paint of the window
    // has gone through, what it shows has been drawn.
    RedrawWindow(ContainerWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // RDW_UPDATENOW makes the paint happen before RedrawWindow returns. The report is posted
    // rather than called directly, so DocumentDrawn never runs inside the caller's
    // NotifyWhenDrawn.
    PostMessageW(ContainerWindow, DrawnMessage, 0, 0);
}

void BrowserControl::ScrollThrough(int32_t, int32_t)
{
    log::Debug("long pages are not scrolled in the Windows build");
}

} // namespace websaver::platform
