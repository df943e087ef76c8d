/*
 * Decides whether a run may write more bytes, by its own limit and by the free space that must
 * remain. Claim both asks and records, so it has to come before the write and once per write; a
 * refusal leaves Used unchanged. The limit can come from a setting in MiB, read by
 * BudgetLimitFromSetting.
 */
#include "startup/ExtractionBudget.h"

#include "system/Log.h"

#include <charconv>
#include <cstring>

namespace websaver {

namespace {

constexpr uint64_t Mebibyte = uint64_t{1} << 20;
// At this cap the product with Mebibyte is 2^40, far from overflowing 64 bits.
constexpr uint64_t LargestSettingMebibytes = uint64_t{1} << 20;

} // namespace

ExtractionBudget::Verdict ExtractionBudget::Claim(uint64_t bytes,
                                                  const std::optional<platform::FileSystemSpace>& space)
{
    if (bytes == 0)
        return Verdict::Allowed;
    // Used never exceeds Limit, so this subtraction cannot wrap, whereas Used + bytes could.
    if (bytes > Limit - Used)
        return Verdict::OverBudget;
    // The first comparison keeps the subtraction after it from wrapping.
    if (space && (bytes > space->Available || space->Available - bytes < FreeSpaceReserve(space->Total)))
        return Verdict::BelowReserve;
    Used += bytes;
    return Verdict::Allowed;
}

uint64_t FreeSpaceReserve(uint64_t totalBytes)
{
    // Dividing first keeps huge totals from overflowing.
    const uint64_t share = totalBytes / 100 * ExtractionBudget::ReservePercent;
    return share > ExtractionBudget::MinimumReserve ? share : ExtractionBudget::MinimumReserve;
}

uint64_t BudgetLimitFromSetting(const char* mebibytes)
{
    if (!mebibytes)
        return ExtractionBudget::DefaultLimit;
    const char* end = mebibytes + std::strlen(mebibytes);
    uint64_t value = 0;
    const auto [stop, error] = std::from_chars(mebibytes, end, value);
    if (error != std::errc() || stop != end || value == 0 || value > LargestSettingMebibytes) {
        log::Warning("extraction budget \"%s\" ignored: not a whole number of MiB from 1 to %llu; using %llu MiB",
                     mebibytes, static_cast<unsigned long long>(LargestSettingMebibytes),
                     static_cast<unsigned long long>(ExtractionBudget::DefaultLimit / Mebibyte));
        return ExtractionBudget::DefaultLimit;
    }
    return value * Mebibyte;
}

} // namespace websaver
