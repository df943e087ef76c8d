#pragma once

#include "system/ReadOnlyFile.h"
#include "system/TargetFolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace websaver::platform {

enum class ExtractResult {
    Complete,   // every usable member was written
    Incomplete, // the archive or some members are damaged or could not be written
    Refused,    // the claim was refused; nothing was written
};

// Asked once, before anything is written, with the bytes that the archive's
// usable members declare in all; false refuses the whole archive.
using SpaceClaim = std::function<bool(uint64_t bytes)>;

// Writes every member of the ZIP archive `archive` (stored or deflated)
// directly into `folder` under its bare file name, replacing what lies there.
// Folders, symlinks and members whose bare name is empty, "." or ".." are
// skipped. Declared sizes are not trusted: a member that inflates past the
// size it declares is stopped and its partial file removed, so the archive
// never writes more than `claim` agreed to. Damaged archives and members (bad
// CRC, local and central headers that disagree, unknown methods, encryption)
// write nothing for what is damaged, and a write that fails (no space, the
// file-size limit) costs only its member. When `stop` is requested the
// member being written is dropped, with its partial file, and no other
// follows (Incomplete).
ExtractResult ExtractZipFlattened(const ReadOnlyFile& archive, const TargetFolder& folder, const SpaceClaim& claim,
                                  const std::stop_token& stop = {});

// One member of an archive, as the archive's central directory declares it.
struct ZipMember {
    enum class Type {
        File,    // a regular file, or a member of a system that does not say
        Folder,
        Link,    // a symbolic link
        Special, // a device, a pipe, a socket
    };
    std::string Name; // byte for byte as stored
    Type Kind = Type::File;
    uint64_t DeclaredSize = 0;
    bool Sized = false;     // false when the archive does not say
    bool Supported = false; // stored or deflated, and not encrypted
};

// A ZIP archive read member by member from a stretch of an open file (an
// item inside the package), without copying the stretch out first.
class ZipReader {
public:
    // nullopt when the stretch is no readable archive, or its local headers
    // and its central directory disagree.
    static std::optional<ZipReader> Open(const ReadOnlyFile& file, uint64_t offset, uint64_t length);

    ZipReader(ZipReader&& other) noexcept;
    ZipReader& operator=(ZipReader&&) = delete;
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    ~ZipReader();

    uint64_t MemberCount() const;
    // nullopt when the member's entry is damaged.
    std::optional<ZipMember> Member(uint64_t index) const;
    enum class Copy {
        Done,
        Damaged,     // unreadable, past or short of its declared size, a bad CRC
        WriteFailed, // `file` could not take it: see its Failure()
        Stopped,
    };
    // Appends the member's content to `file`. Declared sizes are not
    // trusted: a member that inflates past `member.DeclaredSize` is stopped
    // there. Anything but Done leaves the file partly written. A requested
    // `stop` ends the copy within a moment.
    Copy CopyMember(uint64_t index, const ZipMember& member, PendingFile& file, const std::stop_token& stop);

private:
    struct Archive;
    explicit ZipReader(std::unique_ptr<Archive> archive);
    std::unique_ptr<Archive> Opened;
};

// One file to go into an archive that WriteZipArchive makes.
struct ZipInput {
    std::string Name;       // the member's name, folders separated by '/'
    std::string SourcePath; // the file whose bytes it holds
    bool Deflated = true;
};

// Writes a new ZIP archive at `path` holding `members` in order; false when
// a source cannot be read or the archive cannot be written (nothing is left
// at `path` then).
bool WriteZipArchive(const std::string& path, const std::vector<ZipInput>& members);

// A ZIP archive in memory holding one deflated member `memberName` with
// `content`; nullopt when it cannot be made.
std::optional<std::string> ZipSingleMember(const std::string& memberName, std::string_view content);

} // namespace websaver::platform
