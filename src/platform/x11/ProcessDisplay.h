#pragma once

struct _XDisplay;

namespace websaver::platform {

// The process's one connection to the X server. Start-up asks the desktop
// through it (the active window, the root window, the accessibility bus)
// before GTK starts, and GTK then takes it as its own, so that a run sets up
// one connection with the server rather than one per question and one more
// for its windows. Opened at the first call; null when there is no display.
_XDisplay* ProcessDisplay();

} // namespace websaver::platform
