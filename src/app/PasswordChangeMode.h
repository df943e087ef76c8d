#pragma once

namespace websaver {
struct SaverProcess;
} // namespace websaver

namespace websaver::app {

// The password change, through the system's password library; no window of
// its own.
int RunPasswordChange(SaverProcess& process);

} // namespace websaver::app
