#include "platform/WebWindow.h"

#include "music/Mp3Class.h"
#include "music/WebMusic.h"
#include "platform/AudioPlayerGStreamer.h"
#include "platform/CloseDeadline.h"
#include "platform/CoverWindowGtk.h"
#include "platform/DesktopGtk.h"
#include "platform/DynamicLibraryDl.h"
#include "platform/GLibTimer.h"
#include "platform/HostWindowX11.h"
#include "platform/HttpProbeCurl.h"
#include "platform/MonitorWatch.h"
#include "platform/PageCacheFolder.h"
#include "platform/UserFolders.h"
#include "platform/WebEngine.h"
#include "platform/WebWindowGtk.h"
#include "startup/Startup.h"
#include "web/MultiScreenForm.h"
#include "web/PageCache.h"
#include "web/WebFullscreenForm.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace websaver::platform {

int RunWebWindow(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline)
{
    // Grabs, override-redirect windows and the server's screen saver are X
    // matters; on a Wayland desktop the saver runs through XWayland.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("websaver: cannot open the X display\n", stderr);
        return 1;
    }

    // xscreensaver's window must be there before a web engine is started
    // for it.
    std::unique_ptr<HostWindow> host;
    if (IsHostedRun(process.Start)) {
        const auto id = static_cast<uint32_t>(process.Start.ParentWindowHandle);
        host = HostWindow::Find(id);
        if (!host) {
            std::fprintf(stderr, "websaver: there is no window 0x%x to draw into\n", id);
            return 1;
        }
    }

    const Folders& folders = process.Folder;
    const std::string engineData = UserFolders::EngineDataFolder(), engineCache = UserFolders::EngineCacheFolder();
    const std::string& standIns = folders.UserFolderStandIns;
    WebEngine engine(WebEngineFolders{
        engineData, engineCache, {folders.WorkFolder, folders.ExeFolder + "sample/", folders.InstallFolder},
        !standIns.empty() && (engineData.starts_with(standIns) || engineCache.starts_with(standIns))});
    WebWindowGtk window(engine, host.get());
    CoverWindowsGtk coverWindows(window.Widget());
    DesktopGtk desktop([&window, &coverWindows](bool hidden) {
        window.SetCursorHidden(hidden);
        coverWindows.SetCursorHidden(hidden);
    });
    if (host)
        desktop.UseScreenArea([&host] { return MonitorRect{0, 0, host->Width(), host->Height()}; });
    GLibTimerFactory timers;
    HttpProbeCurl probe;
    PageCacheFolder cacheFolder(UserFolders::PageCacheFolder());
    PageCache pageCache(cacheFolder);
    pageCache.Preload();
    DlLibraryLoader libraries;
    GStreamerPlayerFactory players;
    Mp3Class musicUnit(MusicServices{process, libraries, timers, players});
    WebMusic music(process, payload, musicUnit);
    WebState state;
    MultiScreenCovers covers(MultiScreenServices{process.Setting, desktop, timers, coverWindows});
    TWebFullscreenForm form(WebFormServices{.Process = process,
                                            .State = state,
                                            .Window = window,
                                            .Desk = desktop,
                                            .Timers = timers,
                                            .Payload = payload,
                                            .Music = &music,
                                            .Covers = &covers,
                                            .LastPageFolder = UserFolders::LastPageFolder(),
                                            .Probe = &probe,
                                            .Cache = &pageCache});
    // Declared after the form, so it goes first: the window outlives the
    // form, and whatever runs in between (the music's and the cache's
    // clean-up may run the loop) must not reach a form that is gone.
    const struct FormDetacher {
        WebWindowGtk& Window;
        ~FormDetacher() { Window.DetachLogic(); }
    } detacher{window};
    window.SetBrowserEvents(form);
    window.SetCloseHandler([&form, &closeDeadline, cleanup = PlanWorkFolderCleanup(process.Folder)] {
        closeDeadline.Start(cleanup.Empty, cleanup.Remove);
        form.FormClose();
    });
    MonitorWatch monitors([&form] { form.MonitorsChanged(); });

    // The show handler places the window before it is mapped, so that it
    // appears where it belongs at once.
    form.FormShow();
    window.Run();
    return 0;
}

} // namespace websaver::platform
