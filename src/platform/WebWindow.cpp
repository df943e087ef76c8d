#include "platform/WebWindow.h"

#include "music/Mp3Class.h"
#include "music/WebMusic.h"
#include "platform/AudioPlayerGStreamer.h"
#include "platform/DesktopGtk.h"
#include "platform/DynamicLibraryDl.h"
#include "platform/GLibTimer.h"
#include "platform/UserFolders.h"
#include "platform/WebEngine.h"
#include "platform/WebWindowGtk.h"
#include "startup/Startup.h"
#include "web/WebFullscreenForm.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace websaver::platform {

int RunWebWindow(SaverProcess& process, PayloadSource* payload)
{
    // Grabs, override-redirect windows and the server's screen saver are X
    // matters; on a Wayland desktop the saver runs through XWayland.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("websaver: cannot open the X display\n", stderr);
        return 1;
    }

    const Folders& folders = process.Folder;
    WebEngine engine(WebEngineFolders{UserFolders::DataHome() + "websaver/webkit/", UserFolders::CacheHome() + "websaver/webkit/",
                                      {folders.WorkFolder, folders.ExeFolder + "sample/", folders.InstallFolder}});
    WebWindowGtk window(engine);
    DesktopGtk desktop([&window](bool hidden) { window.SetCursorHidden(hidden); });
    GLibTimerFactory timers;
    DlLibraryLoader libraries;
    GStreamerPlayerFactory players;
    Mp3Class musicUnit(MusicServices{process, libraries, timers, players});
    WebMusic music(process, payload, musicUnit);
    WebState state;
    TWebFullscreenForm form(WebFormServices{.Process = process,
                                            .State = state,
                                            .Window = window,
                                            .Desk = desktop,
                                            .Timers = timers,
                                            .Payload = payload,
                                            .Music = &music,
                                            .LastPageFolder = UserFolders::CacheHome() + "websaver/last-page/"});
    window.SetBrowserEvents(form);
    window.SetCloseHandler([&form] { form.FormClose(); });

    // The show handler places the window before it is mapped, so that it
    // appears where it belongs at once.
    form.FormShow();
    window.Run();
    return 0;
}

} // namespace websaver::platform
