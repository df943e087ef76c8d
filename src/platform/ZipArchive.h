#pragma once

#include "platform/ReadOnlyFile.h"
#include "platform/TargetFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace websaver::platform {

// Writes every member of the ZIP archive `archive` (stored or deflated)
// directly into `folder` under its bare file name, replacing what lies there.
// Folders, symlinks and members whose bare name is empty, "." or ".." are
// skipped. Declared sizes are not trusted: at most `inflateBound` bytes are
// written for the whole archive, and the member that would pass the bound is
// refused, its partial file removed, and extraction stops. Damaged archives
// and members (bad CRC, local and central headers that disagree, unknown
// methods, encryption) write nothing for what is damaged. True when the
// archive was read and every usable member was written.
bool ExtractZipFlattened(const ReadOnlyFile& archive, const TargetFolder& folder, uint64_t inflateBound);

// A ZIP archive in memory holding one deflated member `memberName` with
// `content`; nullopt when it cannot be made.
std::optional<std::string> ZipSingleMember(const std::string& memberName, std::string_view content);

} // namespace websaver::platform
