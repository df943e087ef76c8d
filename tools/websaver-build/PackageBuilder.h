#pragma once

#include "SitePacking.h"

#include <string>
#include <vector>

namespace websaver::build {

// What one run of the builder is asked to do.
struct BuildRequest {
    std::string Runtime;       // the runtime executable the saver is a copy of
    std::string ContentFolder; // where content files are looked up by bare name
    std::string Settings;      // the author's settings file; its name goes into the trailer
    std::string Output;        // the packaged saver to write
    std::vector<std::string> Plain; // payload or file names to store unzipped
    std::vector<std::string> Added; // further files, packed under their bare names
    std::vector<SiteRequest> Sites; // folders packed whole, each keeping its subfolders
};

// Writes the packaged saver: the runtime, every payload item, every site (a
// ZIP archive of its files under their paths inside it), then the trailer
// with the settings archive, whose copy of the settings file lists each
// item's range in "zippos", the unzipped ones in "notzip" and each site's
// range in "Sites" (name + "_1", name + "_2"). Entries that name a page of a
// site ("NAME/path") must name a file of it, and are not packed on their
// own; each site's start pages are added to the Web list. The
// author's settings file is not changed. Returns what went wrong, one line
// each (missing files by name); empty when the saver was written.
std::vector<std::string> BuildPackage(const BuildRequest& request);

} // namespace websaver::build
