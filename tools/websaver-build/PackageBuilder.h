#pragma once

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
};

// Writes the packaged saver: the runtime, every payload item, then the
// trailer with the settings archive, whose copy of the settings file lists
// each item's range in "zippos" and the unzipped ones in "notzip". The
// author's settings file is not changed. Returns what went wrong, one line
// each (missing files by name); empty when the saver was written.
std::vector<std::string> BuildPackage(const BuildRequest& request);

} // namespace websaver::build
