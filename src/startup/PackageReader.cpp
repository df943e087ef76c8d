#include "startup/PackageReader.h"

#include "platform/TargetFolder.h"
#include "platform/ZipArchive.h"
#include "startup/FileHelpers.h"
#include "startup/PackageTrailer.h"

namespace websaver {

namespace {

constexpr const char* PayloadIndexSection = "zippos";
constexpr const char* PlainItemSection = "notzip";

} // namespace

PackageReader::PackageReader(const IniFile& settingsFile, uint64_t inflateBound)
    : Settings(settingsFile), InflateBound(inflateBound)
{
}

void PackageReader::ReadPackageTrailer(const std::string& executablePath, StartupState& state, Folders& folders)
{
    state.PackageFound = false;
    state.RunAsExe = false;
    std::optional<platform::ReadOnlyFile> executable = platform::ReadOnlyFile::Open(executablePath);
    if (!executable)
        return;
    const uint64_t size = executable->Size();
    const uint64_t window = size < TrailerWindow ? size : TrailerWindow;
    const std::optional<std::string> tail = executable->ReadAt(size - window, static_cast<size_t>(window));
    if (!tail)
        return;
    const std::optional<PackageTrailer> trailer = FindPackageTrailer(*tail);
    if (!trailer)
        return;

    state.PackageFound = true;
    state.RunAsExe = HasExeExtension(executablePath);
    WorkFolder = folders.WorkFolder;
    Executable = std::move(executable);
    // The work folder outlives a crashed run; a settings file left there must
    // not stand in for one that this package fails to unpack.
    if (auto work = platform::TargetFolder::Open(WorkFolder))
        work->Remove(trailer->Name);
    const std::string archivePath = WorkFolder + trailer->Name + "~";
    if (WriteStringToFile(trailer->Archive, archivePath))
        UnzipTo(archivePath, WorkFolder);
    folders.SettingsFile = WorkFolder + trailer->Name;
}

bool PackageReader::ExtractPayloadItem(const std::string& name, const std::string& targetPath,
                                       const std::string& targetFolder)
{
    if (!Executable)
        return false;
    const int64_t first = Settings.ReadInteger(PayloadIndexSection, name + "_1", 0);
    const int64_t last = Settings.ReadInteger(PayloadIndexSection, name + "_2", 0);
    if (first <= 0 || last <= first || static_cast<uint64_t>(last) > Executable->Size())
        return false;

    const std::string unpackInto = targetFolder.empty() ? WorkFolder : targetFolder;
    const std::string folderOfTarget = FolderOfPath(targetPath);
    if (folderOfTarget != WorkFolder && folderOfTarget != unpackInto)
        return false;
    const std::optional<platform::TargetFolder> folder = platform::TargetFolder::Open(folderOfTarget);
    if (!folder)
        return false;
    const std::string fileName = FileNameOfPath(targetPath);
    std::optional<platform::PendingFile> raw = folder->Create(fileName + "~");
    if (!raw || !raw->AppendRange(*Executable, static_cast<uint64_t>(first), static_cast<uint64_t>(last - first)))
        return false;

    if (Settings.ReadBool(PlainItemSection, name, false)) {
        // The item and its "~" twin hold the same bytes; one copy on disk
        // serves both names.
        return raw->AlsoPublishAs(fileName) && raw->Commit();
    }
    return raw->Commit() && UnzipTo(targetPath + "~", unpackInto);
}

bool PackageReader::UnzipTo(const std::string& archivePath, const std::string& targetFolder) const
{
    const std::optional<platform::TargetFolder> archiveFolder =
        platform::TargetFolder::Open(FolderOfPath(archivePath));
    const std::optional<platform::TargetFolder> target =
        platform::TargetFolder::Open(targetFolder.empty() ? WorkFolder : targetFolder);
    if (!archiveFolder || !target)
        return false;
    const std::optional<platform::ReadOnlyFile> archive = archiveFolder->OpenForReading(FileNameOfPath(archivePath));
    return archive && platform::ExtractZipFlattened(*archive, *target, InflateBound);
}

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
