#pragma once

#include <string>
#include <vector>

namespace websaver {

// The sites the user signed in to, as the settings dialog reaches them: the
// browser engine's cookies, site storage and cache, kept across runs.
class SiteData {
public:
    virtual ~SiteData() = default;
    // Opens the sign-in window at `address` ("" for none), beside the caller,
    // which goes on; false when it cannot be started.
    virtual bool OpenSignInWindow(const std::string& address) = 0;
    // Forgets every site: a sign-in window opened here is closed first, then
    // the engine's site data and cache are emptied. Returns what could not
    // be removed, one line each; empty when everything is gone.
    virtual std::vector<std::string> Forget() = 0;
};

} // namespace websaver
