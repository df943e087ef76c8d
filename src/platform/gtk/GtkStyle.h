#pragma once

namespace websaver::platform {

// Adds a style sheet for every window of the default screen, above the
// theme's own rules.
void AddScreenStyle(const char* css);

} // namespace websaver::platform
