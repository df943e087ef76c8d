#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace websaver::platform {

namespace {

using ZipHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

constexpr size_t BufferSize = 256 * 1024;

enum class MemberOutcome { Written, Failed, OverBound };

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

MemberOutcome ExtractMember(zip_t* zip, zip_uint64_t index, const TargetFolder& folder, const std::string& name,
                            uint64_t& budget, std::span<char> buffer)
{
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> member(zip_fopen_index(zip, index, 0), zip_fclose);
    if (!member)
        return MemberOutcome::Failed;
    zip_stat_t declared;
    zip_stat_init(&declared);
    if (zip_stat_index(zip, index, 0, &declared) != 0 || !(declared.valid & ZIP_STAT_SIZE))
        return MemberOutcome::Failed;
    std::optional<PendingFile> file = folder.Create(name);
    if (!file)
        return MemberOutcome::Failed;
    for (;;) {
        const zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
        if (got < 0)
            return MemberOutcome::Failed;
        if (got == 0)
            break;
        if (static_cast<uint64_t>(got) > budget)
            return MemberOutcome::OverBound;
        budget -= static_cast<uint64_t>(got);
        if (!file->Append(std::string_view(buffer.data(), static_cast<size_t>(got))))
            return MemberOutcome::Failed;
        // libzip inflates past the size a member declares, so a member that
        // says it is small is stopped as soon as it proves otherwise.
        if (file->Written() > declared.size)
            return MemberOutcome::Failed;
    }
    // libzip checks the CRC at the end of the data and reports a mismatch
    // when the member is closed.
    if (zip_fclose(member.release()) != 0 || file->Written() != declared.size)
        return MemberOutcome::Failed;
    return file->Commit() ? MemberOutcome::Written : MemberOutcome::Failed;
}

} // namespace

bool ExtractZipFlattened(const ReadOnlyFile& archive, const TargetFolder& folder, uint64_t inflateBound)
{
    const int fd = ::fcntl(archive.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int error = 0;
    // The stricter checks compare every local header with its central
    // directory entry and refuse an archive where they disagree.
    zip_t* opened = zip_fdopen(fd, ZIP_CHECKCONS, &error);
    if (!opened) {
        ::close(fd);
        return false;
    }
    ZipHandle zip(opened, zip_discard);

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Left uninitialised: zeroing it would cost a page fault per page on
    // every start, for bytes that are overwritten anyway.
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    uint64_t budget = inflateBound;
    bool complete = count >= 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* stored = zip_get_name(zip.get(), index, ZIP_FL_ENC_RAW);
        if (!stored) {
            complete = false;
            continue;
        }
        const std::string name = BareFileName(stored);
        if (name.empty() || !IsRegularMember(zip.get(), index))
            continue;
        const MemberOutcome outcome =
            ExtractMember(zip.get(), index, folder, name, budget, std::span<char>(buffer.get(), BufferSize));
        if (outcome == MemberOutcome::OverBound)
            return false;
        if (outcome == MemberOutcome::Failed)
            complete = false;
    }
    return complete;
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
