#pragma once

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {

class CloseDeadline;

// Runs the saver's full-screen web window until user input or a termination
// signal closes it. `payload` serves the package's files when one was found.
// Closing starts `closeDeadline`, which empties the work folder if the
// process has not ended in time. Returns the process exit code: 0, or 1 when
// no display can be opened.
int RunWebWindow(SaverProcess& process, PayloadSource* payload, CloseDeadline& closeDeadline);

} // namespace websaver::platform
