#include "app/win32/WindowsModes.h"

#include "platform/win32/BackgroundWorkWin32.h"
#include "platform/win32/DesktopWin32.h"
#include "platform/win32/TimerWin32.h"
#include "platform/win32/WebWindowWin32.h"
#include "startup/Startup.h"
#include "system/Log.h"
#include "system/UserFolders.h"
#include "web/WebFullscreenForm.h"

#include <ole2.h>

namespace websaver::app {

using namespace platform;

namespace {

// What the user is told when the system's browser control cannot be made.
constexpr const char* BrowserFailure = "Creating the web browser failed: the WebBrowser control could not be created.";

// The browser control is a COM object of this thread's apartment, made and
// called on it alone.
struct OleApartment {
    bool Initialized = SUCCEEDED(OleInitialize(nullptr));
    ~OleApartment()
    {
        if (Initialized)
            OleUninitialize();
    }
};

} // namespace

int RunWebWindow(SaverProcess& process, PayloadSource* payload, BackgroundWorkWin32& background)
{
    const OleApartment apartment;
    // The music, the covers of the other monitors, the probe and the page
    // cache are not part of the Windows build yet: the form runs without
    // them, silent, on the primary monitor, every page counting as
    // reachable.
    WebWindowWin32 window;
    if (!window.Created()) {
        log::Warning("the saver's window cannot be made");
        return 1;
    }
    DesktopWin32 desktop;
    TimerFactoryWin32 timers;
    WebState state;
    TWebFullscreenForm form(WebFormServices{.Setting = process.Setting,
                                            .Start = process.Start,
                                            .Folder = process.Folder,
                                            .Random = process.Random,
                                            .State = state,
                                            .Window = window,
                                            .Desk = desktop,
                                            .Timers = timers,
                                            .MonotonicMs = MonotonicMilliseconds,
                                            .Payload = payload,
                                            .LastPageFolder = UserFolders::LastPageFolder(),
                                            .BrowserFailureMessage = BrowserFailure});
    // Declared after the form, so it goes first: nothing the window still
    // dispatches reaches a form that is gone.
    const struct FormDetacher {
        WebWindowWin32& Window;
        BackgroundWorkWin32& Background;
        ~FormDetacher()
        {
            Background.SetMessageFilter(nullptr);
            Window.DetachLogic();
        }
    } detacher{window, background};
    background.SetMessageFilter([&window](const MSG& message) { return window.FilterMessage(message); });
    if (!window.SetBrowserEvents(form)) {
        window.ShowMessageBox(BrowserFailure, "Error");
        return 1;
    }
    window.SetCloseHandler([&form] { form.FormClose(); });
    form.FormShow();
    window.Run();
    return 0;
}

} // namespace websaver::app
