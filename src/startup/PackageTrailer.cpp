#include "startup/PackageTrailer.h"

#include "startup/FileHelpers.h"
#include "startup/IniFile.h"
#include "system/TargetFolder.h"

namespace websaver {

std::string PackageMarker()
{
    // A plain copy of the runtime is told from a package by the absence of
    // the marker in its last bytes, so the runtime's own file must never hold
    // the marker's bytes in a row, or it would take itself for a package.
    // They are kept shifted by one and restored through a volatile, which no
    // compiler can fold back into a constant in the binary.
    static const char Shifted[] = {'$', '3', 'w', 'f', 'y', 'f', 'm', '$'};
    volatile char shift = 1;
    std::string marker;
    for (char c : Shifted)
        marker += static_cast<char>(c - shift);
    return marker;
}

std::optional<PackageTrailer> FindPackageTrailer(std::string_view tail)
{
    const std::string marker = PackageMarker();
    const size_t at = tail.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = tail.substr(at + marker.size());
    const size_t separator = rest.find("**");
    if (separator == std::string_view::npos)
        return std::nullopt;
    std::string name = platform::BareFileName(rest.substr(0, separator));
    if (!platform::IsBareFileName(name))
        return std::nullopt;
    return PackageTrailer{std::move(name), rest.substr(separator + 2)};
}

bool HasExeExtension(const std::string& executablePath)
{
    const std::string name = FileNameOfPath(executablePath);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && AsciiLower(name.substr(dot)) == ".exe";
}

} // namespace websaver
