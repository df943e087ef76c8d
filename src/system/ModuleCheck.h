#pragma once

#include <string>

namespace websaver {

// How an installed module (the web display, the desktop) fits the running
// runtime.
enum class ModuleFit {
    Fits,
    Missing,       // none found, or it could not be loaded
    OtherBoundary, // its boundary version is not the runtime's
};

struct ModuleCheck {
    ModuleFit Fit = ModuleFit::Missing;
    // Why it does not fit, for the user.
    std::string Detail;
    // The runtime the module belongs to; empty when it names none.
    std::string Runtime;
};

} // namespace websaver
