#pragma once

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {
class CloseDeadline;
} // namespace websaver::platform

namespace websaver::app {

// The hosted run: the pages drawn into the window of the program that owns
// the screen (xscreensaver), which keeps the grabs and ends the run with a
// signal. Returns 1 when that window is not there.
int RunHostedRun(SaverProcess& process, PayloadSource* payload, platform::CloseDeadline& closeDeadline);

} // namespace websaver::app
