#include "system/ZipArchive.h"

#include <cstdio>
#include <memory>
#include <span>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace websaver::platform {

namespace {

using ZipHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

constexpr size_t BufferSize = 256 * 1024;

// The file types of a member made on Unix, as the ZIP format stores them in
// the upper half of its external attributes, whatever system reads them.
constexpr uint32_t UnixFileType = 0170000;
constexpr uint32_t UnixRegular = 0100000;
constexpr uint32_t UnixFolder = 0040000;
constexpr uint32_t UnixLink = 0120000;

// Only regular files are written. Archives made on Unix say what a member is
// in the upper half of its external attributes; other systems leave that
// empty, and their members are files.
bool IsRegularMember(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    const auto type = (attributes >> 16) & UnixFileType;
    return type == 0 || type == UnixRegular;
}

// A member that will be written: its index, bare name and declared size.
struct UsableMember {
    zip_uint64_t Index;
    std::string Name;
    uint64_t DeclaredSize;
    bool Sized; // false when the archive does not say; such a member fails
};

// The members worth writing; nullopt when the archive's listing is damaged.
// A member whose size cannot be read stays in the list and fails on its own.
std::optional<std::vector<UsableMember>> ListUsableMembers(zip_t* zip, bool& damaged)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0)
        return std::nullopt;
    std::vector<UsableMember> members;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* stored = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        if (!stored) {
            damaged = true;
            continue;
        }
        std::string name = BareFileName(stored);
        if (name.empty() || !IsRegularMember(zip, index))
            continue;
        zip_stat_t declared;
        zip_stat_init(&declared);
        const bool sized = zip_stat_index(zip, index, 0, &declared) == 0 && (declared.valid & ZIP_STAT_SIZE);
        members.push_back({index, std::move(name), sized ? static_cast<uint64_t>(declared.size) : 0, sized});
    }
    return members;
}

// Adds without wrapping: sizes come from the archive and may be absurd.
uint64_t SaturatingSum(const std::vector<UsableMember>& members)
{
    uint64_t total = 0;
    for (const UsableMember& member : members)
        total = member.DeclaredSize > UINT64_MAX - total ? UINT64_MAX : total + member.DeclaredSize;
    return total;
}

// Appends the member's bytes to `file`, never more than it declares.
ZipReader::Copy CopyMemberInto(zip_t* zip, zip_uint64_t index, uint64_t declaredSize, PendingFile& file,
                               std::span<char> buffer, const std::stop_token& stop)
{
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> member(zip_fopen_index(zip, index, 0), zip_fclose);
    if (!member)
        return ZipReader::Copy::Damaged;
    const uint64_t start = file.Written();
    for (;;) {
        if (stop.stop_requested())
            return ZipReader::Copy::Stopped;
        const zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
        if (got < 0)
            return ZipReader::Copy::Damaged;
        if (got == 0)
            break;
        // libzip inflates past the size a member declares, so a member that
        // says it is small is stopped before it writes more than it claimed.
        if (static_cast<uint64_t>(got) > declaredSize - (file.Written() - start))
            return ZipReader::Copy::Damaged;
        if (!file.Append(std::string_view(buffer.data(), static_cast<size_t>(got))))
            return ZipReader::Copy::WriteFailed;
    }
    // libzip checks the CRC at the end of the data and reports a mismatch
    // when the member is closed.
    if (zip_fclose(member.release()) != 0 || file.Written() - start != declaredSize)
        return ZipReader::Copy::Damaged;
    return ZipReader::Copy::Done;
}

bool ExtractMember(zip_t* zip, const UsableMember& usable, const TargetFolder& folder, std::span<char> buffer,
                   const std::stop_token& stop)
{
    if (!usable.Sized)
        return false;
    std::optional<PendingFile> file = folder.Create(usable.Name);
    if (!file)
        return false;
    return CopyMemberInto(zip, usable.Index, usable.DeclaredSize, *file, buffer, stop) == ZipReader::Copy::Done &&
           file->Commit();
}

ZipMember::Type TypeOf(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return ZipMember::Type::Special;
    if (system != ZIP_OPSYS_UNIX)
        return ZipMember::Type::File;
    switch ((attributes >> 16) & UnixFileType) {
    case 0:
    case UnixRegular:
        return ZipMember::Type::File;
    case UnixFolder:
        return ZipMember::Type::Folder;
    case UnixLink:
        return ZipMember::Type::Link;
    default:
        return ZipMember::Type::Special;
    }
}

} // namespace

ExtractResult ExtractZipFlattened(const ReadOnlyFile& archive, const TargetFolder& folder, const SpaceClaim& claim,
                                  const std::stop_token& stop)
{
    const int fd = archive.DuplicateDescriptor();
    if (fd < 0)
        return ExtractResult::Incomplete;
    int error = 0;
    // The stricter checks compare every local header with its central
    // directory entry and refuse an archive where they disagree.
    zip_t* opened = zip_fdopen(fd, ZIP_CHECKCONS, &error);
    if (!opened) {
        ::close(fd);
        return ExtractResult::Incomplete;
    }
    ZipHandle zip(opened, zip_discard);

    bool damaged = false;
    const std::optional<std::vector<UsableMember>> members = ListUsableMembers(zip.get(), damaged);
    if (!members)
        return ExtractResult::Incomplete;
    // The whole archive is weighed before its first byte is written, so a
    // refused archive leaves nothing behind and replaces nothing.
    if (!claim(SaturatingSum(*members)))
        return ExtractResult::Refused;

    // Left uninitialised: zeroing it would cost a page fault per page on
    // every start, for bytes that are overwritten anyway.
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (const UsableMember& member : *members) {
        if (stop.stop_requested())
            return ExtractResult::Incomplete;
        if (!ExtractMember(zip.get(), member, folder, std::span<char>(buffer.get(), BufferSize), stop))
            damaged = true;
    }
    return damaged ? ExtractResult::Incomplete : ExtractResult::Complete;
}

struct ZipReader::Archive {
    ZipHandle Zip{nullptr, zip_discard};
    std::unique_ptr<char[]> Buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
};

ZipReader::ZipReader(std::unique_ptr<Archive> archive) : Opened(std::move(archive)) {}
ZipReader::ZipReader(ZipReader&& other) noexcept = default;
ZipReader::~ZipReader() = default;

std::optional<ZipReader> ZipReader::Open(const ReadOnlyFile& file, uint64_t offset, uint64_t length)
{
    if (length == 0 || length > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    const int fd = file.DuplicateDescriptor();
    FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the stream from here and reads only the stretch.
    zip_source_t* source = zip_source_filep_create(stream, offset, static_cast<zip_int64_t>(length), &error);
    if (!source) {
        zip_error_fini(&error);
        std::fclose(stream);
        return std::nullopt;
    }
    // The stricter checks compare every local header with its central
    // directory entry and refuse an archive where they disagree.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return std::nullopt;
    }
    auto archive = std::make_unique<Archive>();
    archive->Zip.reset(zip);
    return ZipReader(std::move(archive));
}

uint64_t ZipReader::MemberCount() const
{
    const zip_int64_t count = zip_get_num_entries(Opened->Zip.get(), 0);
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

std::optional<ZipMember> ZipReader::Member(uint64_t index) const
{
    zip_t* zip = Opened->Zip.get();
    const char* stored = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    zip_stat_t declared;
    zip_stat_init(&declared);
    if (!stored || zip_stat_index(zip, index, 0, &declared) != 0)
        return std::nullopt;
    ZipMember member;
    member.Name = stored;
    member.Kind = TypeOf(zip, index);
    member.Sized = (declared.valid & ZIP_STAT_SIZE) != 0;
    member.DeclaredSize = member.Sized ? static_cast<uint64_t>(declared.size) : 0;
    const bool plainMethod = (declared.valid & ZIP_STAT_COMP_METHOD) &&
                             (declared.comp_method == ZIP_CM_STORE || declared.comp_method == ZIP_CM_DEFLATE);
    const bool encrypted = !(declared.valid & ZIP_STAT_ENCRYPTION_METHOD) ||
                           declared.encryption_method != ZIP_EM_NONE;
    member.Supported = plainMethod && !encrypted;
    return member;
}

ZipReader::Copy ZipReader::CopyMember(uint64_t index, const ZipMember& member, PendingFile& file,
                                     const std::stop_token& stop)
{
    if (!member.Sized || !member.Supported)
        return Copy::Damaged;
    return CopyMemberInto(Opened->Zip.get(), index, member.DeclaredSize, file,
                          std::span<char>(Opened->Buffer.get(), BufferSize), stop);
}

bool WriteZipArchive(const std::string& path, const std::vector<ZipInput>& members)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip)
        return false;
    ZipHandle owner(zip, zip_discard);
    for (const ZipInput& input : members) {
        zip_source_t* source = zip_source_file(zip, input.SourcePath.c_str(), 0, -1);
        if (!source)
            return false;
        const zip_int64_t index = zip_file_add(zip, input.Name.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     input.Deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            return false;
    }
    // zip_close writes beside `path` and renames at the end: a failure
    // leaves nothing there.
    if (zip_close(zip) != 0)
        return false;
    owner.release();
    return true;
}

std::optional<std::string> ZipSingleMember(const std::string& memberName, std::string_view content)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target)
        return std::nullopt;
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> targetOwner(target, zip_source_free);

    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip)
        return std::nullopt;
    // zip_close frees the source it wrote to; the bytes are still wanted.
    zip_source_keep(target);
    ZipHandle owner(zip, zip_discard);

    zip_source_t* member = zip_source_buffer(zip, content.data(), content.size(), 0);
    if (!member)
        return std::nullopt;
    const zip_int64_t index = zip_file_add(zip, memberName.c_str(), member, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(member);
        return std::nullopt;
    }
    if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_close(zip) != 0)
        return std::nullopt;
    owner.release();

    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_source_stat(target, &info) != 0 || !(info.valid & ZIP_STAT_SIZE) || zip_source_open(target) != 0)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(info.size), '\0');
    const zip_int64_t got = zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    if (got != static_cast<zip_int64_t>(bytes.size()))
        return std::nullopt;
    return bytes;
}

} // namespace websaver::platform
