/*
 * Puts together the objects of the web display and runs them until the window's loop ends.
 * RunWebDisplay opens the display, then passes a hosted run on or calls ShowPages without a host.
 * ShowPages builds the engine, the windows, the desktop, the probe, the cache, the music and the
 * covers, and hands them to the form by reference or pointer. Declaration order is therefore
 * lifetime order: an object must be declared before those that use it. Events then reach the form
 * from the window and the monitor watch.
 */
#include "app/WebDisplayMode.h"

#include "app/HostedRunMode.h"
#include "app/ModuleRuntime.h"
#include "music/Mp3Class.h"
#include "music/WebMusic.h"
#include "platform/glib/GLibTimer.h"
#include "platform/glib/HttpProbeProcess.h"
#include "platform/gstreamer/AudioPlayerGStreamer.h"
#include "platform/gtk/CoverWindowGtk.h"
#include "platform/gtk/DesktopGtk.h"
#include "platform/gtk/MonitorWatch.h"
#include "platform/posix/CloseDeadline.h"
#include "platform/posix/DynamicLibraryDl.h"
#include "platform/posix/PageCacheFolder.h"
#include "platform/posix/SiteDataFolders.h"
#include "platform/webkit/MonitorPageWindowsGtk.h"
#include "platform/webkit/WebEngine.h"
#include "platform/webkit/WebWindowGtk.h"
#include "platform/gtk/HostWindow.h"
#include "startup/Startup.h"
#include "system/UserFolders.h"
#include "web/MonitorPages.h"
#include "web/MultiScreenForm.h"
#include "web/PageCache.h"
#include "web/WebFullscreenForm.h"

#include <cstdint>
#include <cstdio>

namespace websaver::app {

using namespace platform;

int RunWebDisplay(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline)
{
    // Comes before the choice below, so that hosted and full-screen runs alike end with 1 when
    // there is no display.
    if (!WebWindowGtk::OpenDisplay()) {
        std::fputs("websaver: cannot open the X display\n", stderr);
        return 1;
    }
    if (IsHostedRun(process.Start))
        return RunHostedRun(process, payload, closeDeadline);
    return ShowPages(process, payload, closeDeadline, nullptr);
}

int ShowPages(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline, HostWindow* host)
{
    const Folders& folders = process.Folder;
    const std::string engineData = UserFolders::EngineDataFolder(), engineCache = UserFolders::EngineCacheFolder();
    const std::string& standIns = folders.UserFolderStandIns;
    KeepSiteDataPrivate({engineData, engineCache});
    // Only seamless changes and scrolling ask anything of a page's process;
    // without them the page processes load nothing of the saver's.
    const bool pageWork = process.Setting.WebSeamless || process.Setting.WebAutoScroll;
    WebEngine engine(WebEngineFolders{
        engineData, engineCache, {folders.WorkFolder, folders.ExeFolder + "sample/", folders.InstallFolder},
        !standIns.empty() && (engineData.starts_with(standIns) || engineCache.starts_with(standIns)),
        pageWork ? PageExtensionFolderOfModule(reinterpret_cast<const void*>(&ShowPages)) : std::string()});
    WebWindowGtk window(engine, host);
    CoverWindowsGtk coverWindows(window.Widget());
    MonitorPageWindowsGtk pageWindows(engine);
    // One call sets the cursor on the main window, the covers and the monitors' page windows
    // alike. All three are captured by reference, so they are declared before the desktop.
    DesktopGtk desktop([&window, &coverWindows, &pageWindows](bool hidden) {
        window.SetCursorHidden(hidden);
        coverWindows.SetCursorHidden(hidden);
        pageWindows.SetCursorHidden(hidden);
    });
    // In a hosted run the area starts at 0, 0 and has the host's size: a host of 800 by 600 gives
    // {0, 0, 800, 600}. The size is read at each call, not once here.
    if (host)
        desktop.UseScreenArea([&host] { return MonitorRect{0, 0, host->Width(), host->Height()}; });
    GLibTimerFactory timers;
    // The address of a function in this module leads to the module's own folder, so the helper
    // program is looked for there and not beside the executable.
    HttpProbeProcess probe(FolderOfModule(reinterpret_cast<const void*>(&ShowPages)) + "websaver-probe");
    PageCacheFolder cacheFolder(UserFolders::PageCacheFolder());
    PageCache pageCache(cacheFolder);
    pageCache.Preload();
    DlLibraryLoader libraries;
    GStreamerPlayerFactory players;
    Mp3Class musicUnit(MusicServices{process.Music, process.Random, libraries, timers, players});
    WebMusic music(process, payload, musicUnit);
    WebState state;
    MultiScreenCovers covers(MultiScreenServices{process.Setting, desktop, timers, coverWindows});
    // Or, with a page of its own on every monitor, a web window on each.
    MonitorPages monitorPages(MonitorPagesServices{process.Setting, process.Random,
                                                   [&folders, &process, payload] {
                                                       // Made anew at each call, so it takes PackageFound
                                                       // and the folders as they are at that moment.
                                                       return ItemContext{process.Start.PackageFound,
                                                                          folders.WorkFolder, folders.ExeFolder,
                                                                          folders.InstallFolder, payload};
                                                   },
                                                   desktop, pageWindows, &probe, &pageCache});
    // Both cover objects exist in either case, and this setting decides which one the form gets.
    // When it is set, monitorPages serves as Covers and as Followers; otherwise covers is used and
    // Followers is null.
    const bool pagesOnEveryMonitor = process.Setting.WebMonitorPages;
    TWebFullscreenForm form(WebFormServices{.Setting = process.Setting,
                                            .Start = process.Start,
                                            .Folder = process.Folder,
                                            .Random = process.Random,
                                            .State = state,
                                            .Window = window,
                                            .Desk = desktop,
                                            .Timers = timers,
                                            .MonotonicMs = MainLoopMilliseconds,
                                            .Payload = payload,
                                            .Music = &music,
                                            .Covers = pagesOnEveryMonitor ? static_cast<MonitorCovers*>(&monitorPages)
                                                                          : &covers,
                                            .LastPageFolder = UserFolders::LastPageFolder(),
                                            .Probe = &probe,
                                            .Cache = &pageCache,
                                            .Followers = pagesOnEveryMonitor ? &monitorPages : nullptr});
    // Declared after the form, so it goes first: the window outlives the
    // form, and whatever runs in between (the music's and the cache's
    // clean-up may run the loop) must not reach a form that is gone.
    const struct FormDetacher {
        WebWindowGtk& Window;
        ~FormDetacher() { Window.DetachLogic(); }
    } detacher{window};
    window.SetBrowserEvents(form);
    // The clean-up plan is made now, with the handler, and not at the close. The deadline starts
    // before FormClose, so that a hang in the form's own closing is covered too.
    window.SetCloseHandler([&form, &closeDeadline, cleanup = PlanWorkFolderCleanup(process.Folder)] {
        closeDeadline.Start(cleanup.Prune, cleanup.Empty, cleanup.Remove);
        form.FormClose();
    });
    // Declared last, so it is destroyed first: its callback holds a reference to the form and must
    // not outlive it.
    MonitorWatch monitors([&form] { form.MonitorsChanged(); });

    // The show handler places the window before it is mapped, so that it
    // appears where it belongs at once.
    form.FormShow();
    window.Run();
    return 0;
}

} // namespace websaver::app
