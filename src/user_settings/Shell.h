#pragma once

#include <string>

namespace websaver {

// The desktop's way of opening an address: the user's default application for
// its scheme, or for its file type when it is a local path. Never a shell
// command line.
class Shell {
public:
    virtual ~Shell() = default;
    // The outcome is not reported.
    virtual void Open(const std::string& address) = 0;
};

} // namespace websaver
