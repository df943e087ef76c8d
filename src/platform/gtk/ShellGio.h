#pragma once

#include "system/Shell.h"

namespace websaver::platform {

// Opens links through GIO, with the user's bus addresses given back to the
// program started (see NewUserLaunchContext).
class ShellGio final : public Shell {
public:
    void OpenWebAddress(const std::string& address) override;
    void OpenLocalPageInBrowser(const std::string& path) override;
};

} // namespace websaver::platform
