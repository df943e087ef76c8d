#pragma once

#include <optional>
#include <string>

namespace websaver::build {

// One file to pack, named the way the runtime will ask for it.
struct PackedItem {
    std::string PayloadName; // its key in "zippos" and "notzip"
    std::string MemberName;  // the file the runtime looks for once the item is unpacked
    std::string SourceName;  // the author's file, looked up by this bare name
};

// The item a content-list entry (a reference in its stored form) makes the
// runtime extract, or nullopt when the entry names no packaged file: web
// addresses, folders, "(URL) " names, which are never looked up in a
// package, and references with no file name.
std::optional<PackedItem> ItemForEntry(const std::string& entry);

// Whether a file of this name is of a format that deflate cannot shrink
// (pictures, sound, archives, fonts already compressed), so is packed as it
// is.
bool DeflateCannotShrink(const std::string& fileName);

// A file packed under its own bare name, the text after the last '/' of
// its path (an added file, blackpage.html).
std::optional<PackedItem> ItemForFile(const std::string& path);

} // namespace websaver::build
