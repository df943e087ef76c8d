#include "app/HostedRunMode.h"

#include "app/WebDisplayMode.h"
#include "platform/gtk/HostWindow.h"
#include "startup/Startup.h"

#include <cstdio>

namespace websaver::app {

int RunHostedRun(SaverProcess& process, PayloadSource* payload, platform::CloseDeadline& closeDeadline)
{
    // xscreensaver's window must be there before a web engine is started
    // for it.
    const auto id = static_cast<uint32_t>(process.Start.ParentWindowHandle);
    const std::unique_ptr<platform::HostWindow> host = platform::HostWindow::Find(id);
    if (!host) {
        std::fprintf(stderr, "websaver: there is no window 0x%x to draw into\n", id);
        return 1;
    }
    return ShowPages(process, payload, closeDeadline, host.get());
}

} // namespace websaver::app
