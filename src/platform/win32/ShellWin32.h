#pragma once

#include "system/Shell.h"

namespace websaver::platform {

// Links of the saver's windows, opened in the browser the user registered
// for http (RegisteredBrowser.h).
class ShellWin32 final : public Shell {
public:
    void OpenWebAddress(const std::string& address) override;
    void OpenLocalPageInBrowser(const std::string& path) override;
};

} // namespace websaver::platform
