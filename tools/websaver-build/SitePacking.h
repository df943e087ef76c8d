#pragma once

#include "system/ZipArchive.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace websaver::build {

// A folder packed whole, as one site that keeps its subfolders.
struct SiteRequest {
    std::string Folder; // the author's folder
    std::string Name;   // the folder it becomes inside the saver's work folder
    // Pages of the site (paths inside it, such as "index.html") that go into
    // the saver's Web list as Name + "/" + page.
    std::vector<std::string> StartPages;
};

// "DIR" or "DIR=NAME" as given on the command line; the name defaults to
// DIR's own (the last component of its full path). The text is split at its
// last '='.
SiteRequest ParseSiteArgument(const std::string& argument);

// The files of a site, ready to be zipped.
struct SiteContent {
    std::vector<platform::ZipInput> Members; // sorted by path
    std::set<std::string> Paths;             // every member's path, for looking pages up
};

// Lists every file beneath the request's folder. Links and special files
// are refused, and so is every path the runtime would refuse to unpack, each
// named in `problems`; nullopt when there is any.
std::optional<SiteContent> CollectSite(const SiteRequest& request, std::vector<std::string>& problems);

} // namespace websaver::build
