#pragma once

#include <string>

namespace websaver {

// The desktop programs that the saver's windows hand links to. Nothing passes
// through a shell, so an address can never become a command. The outcome is
// not reported.
class Shell {
public:
    virtual ~Shell() = default;
    // An http, https or mailto address, with the user's default program for
    // its scheme.
    virtual void OpenWebAddress(const std::string& address) = 0;
    // A local file in the user's web browser (the default handler of
    // text/html) whatever the file's own type, so that no packaged file can
    // start the program its type would.
    virtual void OpenLocalPageInBrowser(const std::string& path) = 0;
};

} // namespace websaver
