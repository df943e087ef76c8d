#pragma once

#include "user_settings/Shell.h"

namespace websaver::platform {

// Opens addresses through GIO: the user's default application for the
// address's scheme, or for a local file's type (a path becomes a file://
// URI). Nothing passes through a shell, so an address can never become a
// command.
class ShellGio final : public Shell {
public:
    void Open(const std::string& address) override;
};

} // namespace websaver::platform
