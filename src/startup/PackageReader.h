#pragma once

#include "startup/ExtractionBudget.h"
#include "startup/Folders.h"
#include "startup/IniFile.h"
#include "startup/SiteUnpacking.h"
#include "startup/StartupState.h"
#include "system/BackgroundWork.h"
#include "system/PayloadSource.h"
#include "system/ReadOnlyFile.h"
#include "system/TargetFolder.h"
#include "system/ZipArchive.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace websaver {

// The package appended to the running saver: finds the trailer at start-up,
// unpacks the settings into the work folder, and copies payload items out of
// the executable later, on demand. The executable stays open from a found
// trailer until the reader goes, so items can be taken at any time.
//
// Everything the reader writes is counted against one budget for the run and
// a reserve of free space (ExtractionBudget). An item that would cross either
// is refused with a warning and leaves nothing behind; a write that fails (no
// space, the file-size limit) costs that item only. An item that failed once
// is not tried again in the run.
class PackageReader final : public PayloadSource {
public:
    // `settingsFile` is read when items are extracted; it is filled only
    // after the trailer has been read, so it is held by reference.
    // With `background`, payload items are written on a worker thread while
    // the main loop goes on; without, on the caller's thread.
    explicit PackageReader(const IniFile& settingsFile, uint64_t budgetLimit = ExtractionBudget::DefaultLimit,
                           BackgroundWork* background = nullptr);

    // Looks at the last bytes of the executable for the trailer. Sets
    // PackageFound and RunAsExe; when found, writes the settings archive to
    // WorkFolder + name + "~", unpacks it into the work folder and sets
    // SettingsFile. A damaged archive, or one that unpacks to more than a
    // settings file may hold, leaves the package found but without a settings
    // file, so every setting takes its default.
    void ReadPackageTrailer(const std::string& executablePath, StartupState& state, Folders& folders);

    // The item's range comes from the settings file's "zippos" section and
    // must lie inside the executable. The target path must lie directly in
    // the work folder or in the folder the item unpacks into.
    bool ExtractPayloadItem(const std::string& name, const std::string& targetPath,
                            const std::string& targetFolder) override;
    // The site's range comes from the settings file's "Sites" section
    // (name + "_1", name + "_2", as in "zippos") and must lie inside the
    // executable; the site is a ZIP archive read from there in place.
    SiteState UnpackSite(const std::string& name) override;
    // An item stopped half-way is not given up: it was not at fault.
    void StopExtracting() override;

    // Every member of the archive, each under its bare file name, into
    // `targetFolder` (the work folder when empty), replacing existing files.
    bool UnzipTo(const std::string& archivePath, const std::string& targetFolder);

private:
    // Counts `bytes` about to be written into `folder` for `what`; false,
    // with a warning naming the rule, when the run's budget or the free-space
    // reserve would be crossed.
    bool Claim(const platform::TargetFolder& folder, uint64_t bytes, const std::string& what);
    // UnzipTo for `what`, whose members may also unpack to no more than
    // `bound` bytes in all.
    platform::ExtractResult Unpack(const std::string& archivePath, const std::string& targetFolder,
                                   const std::string& what, uint64_t bound);
    // The site `name` from its range [first, last) of the executable, on the
    // worker when there is one; `what` names it in log lines.
    SiteUnpacking UnpackSiteFrom(const std::string& name, int64_t first, int64_t last, const std::string& what);
    // The writing half of ExtractPayloadItem, once the range and the folders
    // are known to be good.
    bool WriteItem(const std::string& name, uint64_t first, uint64_t length, bool plain,
                   const platform::TargetFolder& folder, const std::string& targetPath, const std::string& unpackInto);

    const IniFile& Settings;
    BackgroundWork* Background;
    // Items are written on a worker while the main loop runs, and the loop
    // may ask for another item meanwhile: one is written at a time, so the
    // budget is weighed by one writer.
    std::mutex Writing;
    std::stop_source Stopping;
    ExtractionBudget Budget;
    std::string WorkFolder;
    std::optional<platform::ReadOnlyFile> Executable;
    // Items that failed once, by lower-case name: another try would write the
    // same bytes again, eat into the budget and fail the same way.
    std::unordered_set<std::string> GivenUp;
    // What became of each site asked for, by its exact name; a site is
    // unpacked or refused once in a run.
    std::unordered_map<std::string, SiteState> Sites;
};

// What ReadPackageTrailer would set RunAsExe to, found without unpacking
// anything.
bool RunsAsExe(const std::string& saverPath);

// Creates or replaces `path` with `bytes`; with no bytes nothing is written
// and no file is made (false).
bool WriteStringToFile(std::string_view bytes, const std::string& path);

} // namespace websaver
