#pragma once

#include "platform/ReadOnlyFile.h"
#include "startup/Folders.h"
#include "startup/IniFile.h"
#include "startup/PayloadSource.h"
#include "startup/StartupState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace websaver {

// The package appended to the running saver: finds the trailer at start-up,
// unpacks the settings into the work folder, and copies payload items out of
// the executable later, on demand. The executable stays open from a found
// trailer until the reader goes, so items can be taken at any time.
class PackageReader final : public PayloadSource {
public:
    // No archive of a package may inflate to more than this in all: far more
    // than any saver needs, and a ceiling on what a hostile one can write.
    static constexpr uint64_t DefaultInflateBound = uint64_t{2} << 30;

    // `settingsFile` is read when items are extracted; it is filled only
    // after the trailer has been read, so it is held by reference.
    explicit PackageReader(const IniFile& settingsFile, uint64_t inflateBound = DefaultInflateBound);

    // Looks at the last bytes of the executable for the trailer. Sets
    // PackageFound and RunAsExe; when found, writes the settings archive to
    // WorkFolder + name + "~", unpacks it into the work folder and sets
    // SettingsFile. A damaged archive leaves the package found but without a
    // settings file, so every setting takes its default.
    void ReadPackageTrailer(const std::string& executablePath, StartupState& state, Folders& folders);

    // The item's range comes from the settings file's "zippos" section and
    // must lie inside the executable. The target path must lie directly in
    // the work folder or in the folder the item unpacks into.
    bool ExtractPayloadItem(const std::string& name, const std::string& targetPath,
                            const std::string& targetFolder) override;

    // Every member of the archive, each under its bare file name, into
    // `targetFolder` (the work folder when empty), replacing existing files.
    bool UnzipTo(const std::string& archivePath, const std::string& targetFolder) const;

private:
    const IniFile& Settings;
    uint64_t InflateBound;
    std::string WorkFolder;
    std::optional<platform::ReadOnlyFile> Executable;
};

// Creates or replaces `path` with `bytes`; with no bytes nothing is written
// and no file is made (false).
bool WriteStringToFile(std::string_view bytes, const std::string& path);

} // namespace websaver
