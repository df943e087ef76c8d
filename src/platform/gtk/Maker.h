#pragma once

namespace websaver::platform {

// The credit lines of the dialog and the preview name this runtime and link
// to its home page, an address fixed when the runtime is built.
inline constexpr const char* MakerName = "websaver";
inline constexpr const char* MakerAddress = WEBSAVER_HOME_PAGE;

} // namespace websaver::platform
