#pragma once

#include "system/TargetFolder.h"

#include <cstdint>
#include <optional>

namespace websaver {

// What a run may still write into its work folder. Every byte that the
// package puts on disk counts (the settings archive, each item's raw copy,
// plain copies, unpacked members), so a package cannot fill the disk by
// listing many items that are each harmless on their own; and a reserve of
// free space is kept on the file system for the rest of the user's session.
class ExtractionBudget {
public:
    // Far more than a sane saver writes (its pages and music are a few
    // hundred MiB, written at most twice: the raw item and what it unpacks
    // to), and little enough that a hostile package cannot fill a disk with
    // it, the reserve aside.
    static constexpr uint64_t DefaultLimit = uint64_t{4} << 30;
    // The reserve is the larger of this and ReservePercent of the file system.
    static constexpr uint64_t MinimumReserve = uint64_t{256} << 20;
    static constexpr uint64_t ReservePercent = 5;

    enum class Verdict { Allowed, OverBudget, BelowReserve };

    explicit ExtractionBudget(uint64_t limit = DefaultLimit) : Limit(limit) {}

    // Whether `bytes` more may be written onto a file system with `space`
    // (nullopt when its space cannot be told: the budget alone decides). An
    // allowed write is counted at once; writing nothing is always allowed.
    Verdict Claim(uint64_t bytes, const std::optional<platform::FileSystemSpace>& space);

    uint64_t LimitBytes() const { return Limit; }
    uint64_t Spent() const { return Used; }

private:
    uint64_t Limit;
    uint64_t Used = 0;
};

// The free space kept on a file system of `totalBytes`.
uint64_t FreeSpaceReserve(uint64_t totalBytes);

// The budget set by the user in MiB (the text of an environment variable, or
// null when unset); the default when unset, and with a warning when the text
// is not a whole number of MiB from 1 to 1048576 (1 TiB).
uint64_t BudgetLimitFromSetting(const char* mebibytes);

} // namespace websaver
