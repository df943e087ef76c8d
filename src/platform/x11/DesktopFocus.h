#pragma once

#include <cstdint>

namespace websaver::platform {

// The desktop's active window as the window manager announces it
// (_NET_ACTIVE_WINDOW). 0 when there is no display or no window manager that
// keeps the property.
uint64_t ActiveWindow();

// The root window of the default screen; 0 when there is no display.
uint32_t ScreenRootWindow();

// Asks the window manager to activate `window` again. Without a window manager
// that understands the request nothing happens.
void ActivateWindow(uint64_t window);

} // namespace websaver::platform
