#pragma once

struct _XDisplay;

namespace websaver::platform {

// The one X connection through which start-up asks the desktop what it needs
// (the active window, the root window, the accessibility bus) before GTK has
// opened a connection of its own: each connection costs a set-up with the
// server. Opened at the first question; null when there is no display.
_XDisplay* StartupDisplay();

// Closes it, once start-up has asked everything and before GTK connects.
void CloseStartupDisplay();

} // namespace websaver::platform
