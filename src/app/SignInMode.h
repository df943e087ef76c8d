#pragma once

#include <string>

namespace websaver::app {

// The sign-in window at `address` ("" for none), the run's main window: the
// run ends when it closes. What the user signs in to stays in the browser
// engine's site data, where the saver's pages find it. Returns 1 when no
// display can be opened.
int RunSignIn(const std::string& address);

} // namespace websaver::app
