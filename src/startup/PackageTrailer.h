#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace websaver {

// The whole trailer lies within this many bytes at the end of a packaged
// saver; nothing before them is read at start-up.
constexpr size_t TrailerWindow = 150000;

// The eight bytes that open a package trailer.
std::string PackageMarker();

// What the trailer says: the settings file's bare name and its ZIP archive.
struct PackageTrailer {
    std::string Name;
    std::string_view Archive; // a view into the bytes searched
};

// The trailer in the last bytes of an executable: the first marker, the name
// up to the first "**" after it, the archive from there to the end. nullopt
// when there is no marker, no "**" after it, or no usable file name in the
// name (which is reduced to its bare file name, whatever path it holds).
std::optional<PackageTrailer> FindPackageTrailer(std::string_view tail);

// True when the extension of the executable's file name (from its last '.')
// reads ".EXE" in upper case.
bool HasExeExtension(const std::string& executablePath);

} // namespace websaver
