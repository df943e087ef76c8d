#pragma once

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {
class CloseDeadline;
class HostWindow;
} // namespace websaver::platform

namespace websaver::app {

// The web display: runs the saver's full-screen web window until user input
// or a termination signal closes it, or, in a hosted run, the pages inside
// another program's window. `payload` serves the package's files when one
// was found. Closing starts `closeDeadline`, which empties the work folder if
// the process has not ended in time. Returns the process exit code: 0, or 1
// when no display can be opened.
int RunWebDisplay(SaverProcess& process, PayloadSource* payload, platform::CloseDeadline& closeDeadline);

// Makes the web window and everything it works with, and runs it. With a
// `host`, the window is drawn into that window instead of full screen.
int ShowPages(SaverProcess& process, PayloadSource* payload, platform::CloseDeadline& closeDeadline,
              platform::HostWindow* host);

} // namespace websaver::app
