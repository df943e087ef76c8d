#pragma once

#include "system/Browser.h"
#include "system/Desktop.h"
#include "system/WebWindowHost.h"

#include <memory>

namespace websaver {

// Makes the web windows of the other monitors when every monitor shows pages
// of its own.
class MonitorPageWindowFactory {
public:
    virtual ~MonitorPageWindowFactory() = default;
    // A web window like the saver's own, placed over `area` and shown, whose
    // offline control reports to `events`. It takes no input grab and hears
    // no termination signal: the saver's own window keeps both, and the
    // saver's input filter sees this window's input.
    virtual std::unique_ptr<WebWindowHost> CreateMonitorPageWindow(const MonitorRect& area,
                                                                   BrowserEvents& events) = 0;
};

} // namespace websaver
