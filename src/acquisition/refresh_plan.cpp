/*
 * Picks the refresh strategy from the held window and the requested one, and holds the helpers the
 * timer shares. These give the sample unit for a window length, the aggregate table and grid step
 * of a unit, and the tag-id lists and their column maps. Tag lists are compared as sets, so order
 * and repeats never force a reload.
 */
#include "acquisition/refresh_plan.h"

#include "acquisition/acquisition_constants.h"
#include "vontrel/tsdata.h"

#include <algorithm>
#include <set>

namespace acquisition {

namespace {

std::set<qint64> tagSet(const std::vector<qint64>& tags) { return {tags.begin(), tags.end()}; }

std::set<qint64> tagSet(const std::map<int, int>& address)
{
    std::set<qint64> ids;
    for (const auto& entry : address)
        ids.insert(entry.first);
    return ids;
}

}  // namespace

QString decide_refresh(const HeldWindow& held, const std::vector<qint64>& tags,
                       const QString& sample_unit, qint64 start, qint64 end)
{
    if (tagSet(held.address) != tagSet(tags) || held.sample_unit != sample_unit)
        return kReloadAll;
    // right_extension_start below needs at least five stamps, and this check guarantees them.
    if (held.time_array.size() < static_cast<std::size_t>(kMinHeldStamps))
        return kReloadAll;

    const qint64 old_start = held.time_array.front();
    // Held data count only up to the fifth-last stamp. Example: with held stamps 100..200 at 1 s,
    // that is 196. [105,190] gives subset, [95,150] left_extend, and [110,210] right_extend.
    const qint64 old_end = right_extension_start(held.time_array);
    if (old_start <= start && end <= old_end)
        return kSubset;
    if (start < old_start && old_start < end && end < old_end)
        return kLeftExtend;
    if (end > old_end && old_start < start && start < old_end)
        return kRightExtend;
    // A window disjoint from the held one, or overhanging it on both sides, reloads.
    return kReloadAll;
}

qint64 right_extension_start(const std::vector<qint64>& time_array)
{
    // The caller must ensure size >= kRightOverlapRows; both callers reach this only after
    // decide_refresh's size check.
    return time_array[time_array.size() - kRightOverlapRows];
}

QString sample_unit_for(qint64 duration_sec)
{
    if (duration_sec <= kMaxSecondWindowSec)
        return kUnitSec;
    if (duration_sec <= kMaxMinuteWindowSec)
        return kUnitMin;
    return kUnitHour;
}

std::optional<QString> aggregate_table_of(const QString& sample_unit)
{
    if (sample_unit == kUnitMin)
        return kMinuteTable;
    if (sample_unit == kUnitHour)
        return kHourTable;
    return std::nullopt;
}

qint64 grid_step_of(const QString& sample_unit)
{
    const auto table = aggregate_table_of(sample_unit);
    // "sec" and unknown units step one second.
    return table ? vontrel::aggregate_table_step(*table) : 1;
}

std::vector<qint64> displayed_tag_ids(const std::vector<TableDatum>& rows)
{
    std::set<qint64> ids;
    for (const TableDatum& row : rows) {
        // A negative DBID marks a row without a tag.
        if (row.DBID >= 0)
            ids.insert(row.DBID);
    }
    return {ids.begin(), ids.end()};
}

bool same_tag_set(const std::vector<qint64>& a, const std::vector<qint64>& b)
{
    return tagSet(a) == tagSet(b);
}

std::map<int, int> column_map(const std::vector<qint64>& tags)
{
    std::map<int, int> address;
    // A repeated tag keeps its last position.
    for (std::size_t i = 0; i < tags.size(); ++i)
        address[static_cast<int>(tags[i])] = static_cast<int>(i);
    return address;
}

}  // namespace acquisition
