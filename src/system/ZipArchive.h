#pragma once

#include "system/ReadOnlyFile.h"
#include "system/TargetFolder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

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

// A ZIP archive in memory holding one deflated member `memberName` with
// `content`; nullopt when it cannot be made.
std::optional<std::string> ZipSingleMember(const std::string& memberName, std::string_view content);

} // namespace websaver::platform
