#pragma once

#include "startup/Folders.h"

#include <string>

namespace websaver {

// How the last page reaches the user's web browser when the saver ends.
struct LastPageHandOff {
    enum class Kind {
        WebAddress, // an http or https address: the browser of its scheme
        LocalPage,  // a file on this machine: the browser of text/html
        Refused,    // nothing the web browser could open here
    };
    Kind Target = Kind::Refused;
    std::string Address;
};

// The last page goes to the web browser and to nothing else: a file of the
// package is opened as a page whatever its type, so that a ".desktop", ".jar"
// or ".sh" file never starts the program its type would. An address without
// "http" in front gets "http://"; one that starts with "http" but is not an
// http or https address, and a local path of another system (a Windows
// drive path on Linux), are refused.
LastPageHandOff ChooseLastPageHandOff(const std::string& currentPage);

// A page of the package lies in the work folder, which is emptied when the
// saver ends, before the user's browser gets to read it. The page and the
// web content unpacked beside it (documents, styles, scripts, pictures, fonts)
// are copied into `keepFolder`, which outlives the run; for a page of a
// packed site, that is the site's web content with its folders. The path of
// the copy comes back. Any other page, or one that cannot be copied, comes
// back as it is.
std::string KeepPackagePage(const std::string& page, const Folders& folders, const std::string& keepFolder);

} // namespace websaver
