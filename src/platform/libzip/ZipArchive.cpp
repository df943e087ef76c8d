#include "system/ZipArchive.h"

#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace websaver::platform {

namespace {

using ZipHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

constexpr size_t BufferSize = 256 * 1024;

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
    const auto type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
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

bool ExtractMember(zip_t* zip, const UsableMember& usable, const TargetFolder& folder, std::span<char> buffer,
                   const std::stop_token& stop)
{
    if (!usable.Sized)
        return false;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> member(zip_fopen_index(zip, usable.Index, 0), zip_fclose);
    if (!member)
        return false;
    std::optional<PendingFile> file = folder.Create(usable.Name);
    if (!file)
        return false;
    for (;;) {
        if (stop.stop_requested())
            return false;
        const zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // libzip inflates past the size a member declares, so a member that
        // says it is small is stopped before it writes more than it claimed.
        if (static_cast<uint64_t>(got) > usable.DeclaredSize - file->Written())
            return false;
        if (!file->Append(std::string_view(buffer.data(), static_cast<size_t>(got))))
            return false;
    }
    // libzip checks the CRC at the end of the data and reports a mismatch
    // when the member is closed.
    if (zip_fclose(member.release()) != 0 || file->Written() != usable.DeclaredSize)
        return false;
    return file->Commit();
}

} // namespace

ExtractResult ExtractZipFlattened(const ReadOnlyFile& archive, const TargetFolder& folder, const SpaceClaim& claim,
                                  const std::stop_token& stop)
{
    const int fd = ::fcntl(archive.Descriptor(), F_DUPFD_CLOEXEC, 0);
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
