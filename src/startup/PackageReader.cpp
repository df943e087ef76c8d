/*
 * Finds a package trailer at the end of an executable, unpacks the settings archive it carries,
 * and later copies items and sites out of ranges of that same open file. ReadPackageTrailer has to
 * succeed in finding a trailer first, because it sets Executable and WorkFolder; until then
 * requests for items and sites end at once. The ranges are read from Settings on the calling
 * thread, and the writing then runs under one mutex, on a worker when there is one. Claim weighs
 * the bytes against the budget and the free space, and one stop source reaches the copying and
 * unpacking in progress.
 */
#include "startup/PackageReader.h"

#include "startup/FileHelpers.h"
#include "startup/PackageTrailer.h"
#include "startup/SitePath.h"
#include "startup/SiteUnpacking.h"
#include "system/Log.h"

#include <algorithm>

namespace websaver {

namespace {

constexpr const char* PayloadIndexSection = "zippos";
constexpr const char* PlainItemSection = "notzip";
constexpr const char* SitesSection = "Sites";

// As a bound this can never be exceeded, so only the budget and the free-space reserve limit such
// an archive.
constexpr uint64_t Unbounded = UINT64_MAX;

// %llu wants unsigned long long, and uint64_t is a different type on some platforms, such as
// 64-bit Linux.
unsigned long long Number(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

// The last bytes of the file, where the trailer lies.
std::optional<std::string> ReadTail(const platform::ReadOnlyFile& file)
{
    const uint64_t size = file.Size();
    // A file shorter than the window is read whole; without this, size - window would wrap round
    // to a huge offset.
    const uint64_t window = size < TrailerWindow ? size : TrailerWindow;
    return file.ReadAt(size - window, static_cast<size_t>(window));
}

// Logs why `what` was not written; false, for the caller to return.
bool Skipped(const std::string& what, const std::string& why)
{
    log::Warning("%s skipped: %s", what.c_str(), why.c_str());
    return false;
}

} // namespace

// Only a reference and a pointer are kept, so the settings and the background worker must outlive
// the reader.
PackageReader::PackageReader(const IniFile& settingsFile, uint64_t budgetLimit, BackgroundWork* background)
    : Settings(settingsFile), Background(background), Budget(budgetLimit)
{
}

// The extension is tested first, so a file without it is not opened at all.
bool RunsAsExe(const std::string& saverPath)
{
    if (!HasExeExtension(saverPath))
        return false;
    const std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(saverPath);
    const std::optional<std::string> tail = file ? ReadTail(*file) : std::nullopt;
    return tail && FindPackageTrailer(*tail);
}

// Works in stages, and each early return leaves the state reached so far. Before the trailer is
// found nothing but the two flags is touched; after it, a failure leaves PackageFound set and
// SettingsFile naming a file that may not exist, which loads as empty settings.
void PackageReader::ReadPackageTrailer(const std::string& executablePath, StartupState& state, Folders& folders)
{
    state.PackageFound = false;
    state.RunAsExe = false;
    std::optional<platform::ReadOnlyFile> executable = platform::ReadOnlyFile::Open(executablePath);
    if (!executable)
        return;
    const std::optional<std::string> tail = ReadTail(*executable);
    if (!tail)
        return;
    const std::optional<PackageTrailer> trailer = FindPackageTrailer(*tail);
    if (!trailer)
        return;

    state.PackageFound = true;
    state.RunAsExe = HasExeExtension(executablePath);
    WorkFolder = folders.WorkFolder;
    // Kept open from here on; a set Executable is also what tells the other methods that a package
    // was found.
    Executable = std::move(executable);
    // Joined without a separator, so WorkFolder has to end in one.
    folders.SettingsFile = WorkFolder + trailer->Name;
    const std::optional<platform::TargetFolder> work = platform::TargetFolder::Open(WorkFolder);
    if (!work)
        return;
    // The work folder outlives a crashed run; a settings file left there must
    // not stand in for one that this package fails to unpack.
    work->Remove(trailer->Name);
    const std::string what = "settings archive \"" + trailer->Name + "\"";
    const std::string archivePath = WorkFolder + trailer->Name + "~";
    // This counts the archive's own bytes; what it unpacks to is claimed separately in Unpack. The
    // empty check comes first, so nothing is claimed for an archive that WriteStringToFile would
    // turn down.
    if (trailer->Archive.empty() || !Claim(*work, trailer->Archive.size(), what))
        return;
    if (!WriteStringToFile(trailer->Archive, archivePath)) {
        Skipped(what, "it could not be written into the work folder");
        return;
    }
    // The bound matches what IniFile::Load accepts, as a larger settings file would be refused
    // there anyway.
    switch (Unpack(archivePath, WorkFolder, what, IniFile::MaximumFileSize)) {
    case platform::ExtractResult::Complete:
        break;
    case platform::ExtractResult::Refused:
        work->Remove(trailer->Name + "~");
        break;
    case platform::ExtractResult::Incomplete:
        Skipped(what, "it is damaged or could not be unpacked in full");
        break;
    }
}

// Checks range and folders on the calling thread, then hands the writing to WriteItem. Returns
// before that point do not mark the item as given up, so an item with no range yet can be asked
// for again; a failed write does mark it.
bool PackageReader::ExtractPayloadItem(const std::string& name, const std::string& targetPath,
                                       const std::string& targetFolder)
{
    if (!Executable || Stopping.stop_requested() || GivenUp.contains(AsciiLower(name)))
        return false;
    const int64_t first = Settings.ReadInteger(PayloadIndexSection, name + "_1", 0);
    const int64_t last = Settings.ReadInteger(PayloadIndexSection, name + "_2", 0);
    // The range is half open: 1000 and 1500 mean 500 bytes, and last may equal the file size. An
    // absent key reads as 0, so it fails the first test.
    if (first <= 0 || last <= first || static_cast<uint64_t>(last) > Executable->Size())
        return false;

    const std::string unpackInto = targetFolder.empty() ? WorkFolder : targetFolder;
    const std::string folderOfTarget = FolderOfPath(targetPath);
    // Folders are compared as text, so the same folder spelled in another way does not match.
    if (folderOfTarget != WorkFolder && folderOfTarget != unpackInto)
        return false;
    const std::optional<platform::TargetFolder> folder = platform::TargetFolder::Open(folderOfTarget);
    if (!folder)
        return false;
    // Read here, on the main loop's thread, like everything else the
    // settings hold: the worker only writes.
    const bool plain = Settings.ReadBool(PlainItemSection, name, false);
    bool written = false;
    const auto write = [&] {
        // Locked inside the task and not around RunWhileLoopRuns: the main loop may ask for
        // another item during that call, and would then wait for a mutex its own thread holds.
        const std::lock_guard oneAtATime(Writing);
        written = WriteItem(name, static_cast<uint64_t>(first), static_cast<uint64_t>(last - first), plain, *folder,
                            targetPath, unpackInto);
    };
    // The lambda uses locals of this call by reference and `written` is read right after, so this
    // relies on RunWhileLoopRuns returning only when the task is done.
    if (Background)
        Background->RunWhileLoopRuns(write);
    else
        write();
    if (written)
        return true;
    // Has to come before the insert below, or an item cut short by closing would count as failed.
    if (Stopping.stop_requested()) {
        log::Debug("payload item \"%s\" stopped: the saver is closing", name.c_str());
        return false;
    }
    GivenUp.insert(AsciiLower(name));
    return false;
}

// Answers from Sites when the outcome is known, and otherwise checks the settings, unpacks and
// records the result. NotASite is not recorded, so such a name is looked up afresh each time.
SiteState PackageReader::UnpackSite(const std::string& name)
{
    if (!Executable)
        return SiteState::NotASite;
    if (const auto known = Sites.find(name); known != Sites.end())
        return known->second;
    // Keys match without regard to case; a site's folder name does not.
    const std::vector<std::string> keys = Settings.SectionKeys(SitesSection);
    // With a key "Home_1", asking for "home" ends here, although ReadInteger alone would have
    // found the offset.
    if (std::find(keys.begin(), keys.end(), name + "_1") == keys.end())
        return SiteState::NotASite;
    // As for items, a site whose offsets are absent or 0 does not exist.
    const int64_t first = Settings.ReadInteger(SitesSection, name + "_1", 0);
    const int64_t last = Settings.ReadInteger(SitesSection, name + "_2", 0);
    if (first == 0 || last == 0)
        return SiteState::NotASite;
    // Comes before the entry is made, so a request turned down while closing leaves no verdict in
    // Sites.
    if (Stopping.stop_requested())
        return SiteState::Refused;

    // Refused while it is being unpacked, should the main loop ask meanwhile.
    Sites[name] = SiteState::Refused;
    const std::string what = "site \"" + PrintableMemberName(name) + "\"";
    const SiteUnpacking result = UnpackSiteFrom(name, first, last, what);
    switch (result.Result) {
    case SiteUnpacking::Outcome::Unpacked:
        log::Debug("%s unpacked into %s%s/", what.c_str(), WorkFolder.c_str(), name.c_str());
        return Sites[name] = SiteState::Unpacked;
    case SiteUnpacking::Outcome::Refused:
        if (!result.Why.empty())
            log::Warning("%s refused, nothing of it was written: %s", what.c_str(), result.Why.c_str());
        break;
    case SiteUnpacking::Outcome::Failed:
        log::Warning("%s skipped, what it had written is removed again: %s", what.c_str(), result.Why.c_str());
        break;
    case SiteUnpacking::Outcome::Stopped:
        // Not its fault: asked for again, it would be unpacked.
        log::Debug("%s stopped: the saver is closing", what.c_str());
        Sites.erase(name);
        break;
    }
    // After Refused or Failed the entry made before unpacking stays, so the next request gets the
    // same answer without another try. A stopped site has no entry left but is answered as refused
    // this time.
    return SiteState::Refused;
}

// Checks name, range and work folder before a byte is written, and reports the outcome with its
// reason instead of logging it; UnpackSite turns that into the log line.
SiteUnpacking PackageReader::UnpackSiteFrom(const std::string& name, int64_t first, int64_t last,
                                            const std::string& what)
{
    // The name becomes a folder below the work folder, so it is judged before any path is built
    // from it.
    if (const std::string why = WhyNotASiteName(name); !why.empty())
        return {SiteUnpacking::Outcome::Refused, "its name cannot be a folder's: " + why};
    // A negative first is ruled out before last is compared with it, so last is positive by the
    // time it is cast to unsigned.
    if (first < 0 || last <= first || static_cast<uint64_t>(last) > Executable->Size())
        return {SiteUnpacking::Outcome::Refused, "its range does not lie inside the package"};
    const std::optional<platform::TargetFolder> work = platform::TargetFolder::OpenWithoutFollowing(WorkFolder);
    if (!work)
        return {SiteUnpacking::Outcome::Refused, "the work folder cannot be opened"};
    // The folder's path in front of every member: what is left is the room
    // a member's own path has.
    const size_t prefix = WorkFolder.size() + name.size() + 1;
    // For "/tmp/w/" and "Home" the prefix is 7 + 4 + 1 = 12 bytes, the 1 being the slash after the
    // name. A prefix at or over the limit gives 0 instead of wrapping to a huge room.
    const size_t room = prefix < MaximumPathBytes ? MaximumPathBytes - prefix : 0;

    SiteUnpacking result;
    const auto unpack = [&] {
        const std::lock_guard oneAtATime(Writing);
        std::optional<platform::ZipReader> archive = platform::ZipReader::Open(
            *Executable, static_cast<uint64_t>(first), static_cast<uint64_t>(last - first));
        if (!archive) {
            result = {SiteUnpacking::Outcome::Refused, "it is not a readable archive"};
            return;
        }
        result = UnpackSiteArchive(
            *archive, *work, name, room, [&](uint64_t bytes) { return Claim(*work, bytes, what); },
            Stopping.get_token());
    };
    // As for items, the task fills a local by reference and must be finished before this call
    // returns.
    if (Background)
        Background->RunWhileLoopRuns(unpack);
    else
        unpack();
    return result;
}

// The request is final, since a stop source cannot be reset: from now on no new item or site is
// started. Sites already settled still report their stored state.
void PackageReader::StopExtracting()
{
    Stopping.request_stop();
}

// Copies the range to the target's name plus "~" and then either publishes the same bytes under
// the plain name too or unpacks the copy. For "a.jpg" the raw copy is "a.jpg~". Runs with Writing
// held.
bool PackageReader::WriteItem(const std::string& name, uint64_t first, uint64_t length, bool plain,
                              const platform::TargetFolder& folder, const std::string& targetPath,
                              const std::string& unpackInto)
{
    const std::string what = "payload item \"" + name + "\"";
    // Claims the raw copy only. A plain item needs no more, while an archive's members are claimed
    // again as they are unpacked.
    if (!Claim(folder, length, what))
        return false;
    const std::string fileName = FileNameOfPath(targetPath);
    std::optional<platform::PendingFile> raw = folder.Create(fileName + "~");
    if (!raw)
        return Skipped(what, "no file can be made for it in " + FolderOfPath(targetPath));
    // A copy cut short by closing is no fault of the item, so it ends without a warning.
    if (!raw->AppendRange(*Executable, first, length, Stopping.get_token()))
        return Stopping.stop_requested() ? false : Skipped(what, raw->Failure());

    if (plain) {
        // The item and its "~" twin hold the same bytes; one copy on disk
        // serves both names.
        if (!raw->AlsoPublishAs(fileName) || !raw->Commit())
            return Skipped(what, raw->Failure());
        return true;
    }
    // Unpack opens the file again by its path, so it has to be committed under that name first.
    if (!raw->Commit())
        return Skipped(what, raw->Failure());
    switch (Unpack(targetPath + "~", unpackInto, what, Unbounded)) {
    case platform::ExtractResult::Complete:
        return true;
    case platform::ExtractResult::Refused:
        // The raw copy was already committed, so it must be removed here for a refused item to
        // leave nothing behind.
        folder.Remove(fileName + "~");
        return false;
    case platform::ExtractResult::Incomplete:
        break;
    }
    if (Stopping.stop_requested())
        return false;
    return Skipped(what, "its archive is damaged or could not be unpacked in full");
}

bool PackageReader::UnzipTo(const std::string& archivePath, const std::string& targetFolder)
{
    return Unpack(archivePath, targetFolder, "archive \"" + FileNameOfPath(archivePath) + "\"", Unbounded) ==
           platform::ExtractResult::Complete;
}

// Opens the archive and the target folder, then lets the callback decide whether the unpacked
// bytes may be written. Incomplete also stands for a folder or archive that could not be opened,
// so callers cannot tell that from damage.
platform::ExtractResult PackageReader::Unpack(const std::string& archivePath, const std::string& targetFolder,
                                              const std::string& what, uint64_t bound)
{
    const std::optional<platform::TargetFolder> archiveFolder =
        platform::TargetFolder::Open(FolderOfPath(archivePath));
    const std::optional<platform::TargetFolder> target =
        platform::TargetFolder::Open(targetFolder.empty() ? WorkFolder : targetFolder);
    if (!archiveFolder || !target)
        return platform::ExtractResult::Incomplete;
    const std::optional<platform::ReadOnlyFile> archive = archiveFolder->OpenForReading(FileNameOfPath(archivePath));
    if (!archive)
        return platform::ExtractResult::Incomplete;
    return platform::ExtractZipFlattened(
        *archive, *target,
        [&](uint64_t bytes) {
            // Weighed before Claim, so an archive over its own bound is not counted against the
            // budget. For the settings archive 4194304 bytes pass and 4194305 do not.
            if (bytes > bound) {
                log::Warning("%s refused: it unpacks to %llu bytes, more than the %llu it may", what.c_str(),
                             Number(bytes), Number(bound));
                return false;
            }
            return Claim(*target, bytes, what);
        },
        Stopping.get_token());
}

// Asks the budget for a verdict and words the warning, so callers need not log a refusal again.
bool PackageReader::Claim(const platform::TargetFolder& folder, uint64_t bytes, const std::string& what)
{
    // Asked anew for each claim, because earlier items and other programs change the free space
    // during the run.
    const std::optional<platform::FileSystemSpace> space = folder.Space();
    switch (Budget.Claim(bytes, space)) {
    case ExtractionBudget::Verdict::Allowed:
        return true;
    case ExtractionBudget::Verdict::OverBudget:
        log::Warning("%s refused: %llu more bytes would pass the run's extraction budget of %llu bytes "
                     "(%llu written)",
                     what.c_str(), Number(bytes), Number(Budget.LimitBytes()), Number(Budget.Spent()));
        return false;
    case ExtractionBudget::Verdict::BelowReserve:
        // Reads through `space`, so the budget may give this verdict only when the free space was
        // known.
        log::Warning("%s refused: %llu more bytes would leave less than the %llu-byte reserve free on the "
                     "work folder's file system (%llu free)",
                     what.c_str(), Number(bytes), Number(FreeSpaceReserve(space->Total)), Number(space->Available));
        return false;
    }
    // Reached only by a value outside the three verdicts, which then counts as a refusal.
    return false;
}

// Makes no claim on the budget itself; ReadPackageTrailer does that before calling it. The steps
// are chained, so Commit is reached only after the file was created and the whole append
// succeeded.
bool WriteStringToFile(std::string_view bytes, const std::string& path)
{
    if (bytes.empty())
        return false;
    const std::optional<platform::TargetFolder> folder = platform::TargetFolder::Open(FolderOfPath(path));
    if (!folder)
        return false;
    std::optional<platform::PendingFile> file = folder->Create(FileNameOfPath(path));
    return file && file->Append(bytes) && file->Commit();
}

} // namespace websaver
