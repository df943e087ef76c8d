#pragma once

struct _XDisplay;

namespace websaver::platform {

// The one X connection through which start-up asks the desktop what it needs
// (the active window, the root window, the accessibility bus) before a mode
// opens the display through GTK: each connection costs a set-up with the
// server. The runtime itself stays free of GTK, whose libraries only the
// modes with windows load. Opened at the first question; null when there is
// no display.
_XDisplay* StartupDisplay();

// Closes it once start-up has asked everything, before GTK connects; a later
// question opens it again.
void CloseStartupDisplay();

} // namespace websaver::platform
