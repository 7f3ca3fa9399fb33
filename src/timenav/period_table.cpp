/*
 * Answers questions about the preset table and the refresh rule with linear scans of constant
 * tables: label or length to index, index to label, and which preset a zoom step lands on. Indices
 * are positions in PERIOD_PRESETS, and zoom direction 1 moves to the lower index.
 */
#include "timenav/period_table.h"

#include "timenav/timenav_constants.h"

#include <algorithm>

namespace periods {

// The first step whose bound the length does not exceed wins, so the steps have to be in ascending
// bound order. Lengths beyond every step get LONG_WINDOW_FRESH_RATE_SEC.
int get_fresh_rate(qint64 duration_seconds)
{
    for (const FreshRateStep& step : FRESH_RATE_STEPS)
        if (duration_seconds <= step.up_to_seconds)
            return step.fresh_rate_sec;
    return LONG_WINDOW_FRESH_RATE_SEC;
}

std::optional<int> index_of_label(const QString& label)
{
    for (std::size_t i = 0; i < PERIOD_PRESETS.size(); ++i)
        if (label == QLatin1String(PERIOD_PRESETS[i].label))
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<qint64> seconds_of_label(const QString& label)
{
    const auto index = index_of_label(label);
    if (!index)
        return std::nullopt;
    return PERIOD_PRESETS[static_cast<std::size_t>(*index)].seconds;
}

std::optional<int> index_of_seconds(qint64 seconds)
{
    for (std::size_t i = 0; i < PERIOD_PRESETS.size(); ++i)
        if (PERIOD_PRESETS[i].seconds == seconds)
            return static_cast<int>(i);
    return std::nullopt;
}

// The step is clamped to the table, and an unmoved target means nullopt. For example, index 0 with
// direction 1 gives max(-1, 0) = 0, which equals the index, so nullopt. Any other direction leaves
// the target at the index.
std::optional<int> zoom_target(int index, int direction)
{
    const int last = static_cast<int>(PERIOD_PRESETS.size()) - 1;
    int target = index;
    if (direction == 1)
        target = std::max(index - 1, 0);
    else if (direction == -1)
        target = std::min(index + 1, last);
    if (target == index)
        return std::nullopt;
    return target;
}

// at() throws std::out_of_range for an index outside the table.
QString label_at(int index) { return QString::fromLatin1(PERIOD_PRESETS.at(index).label); }

}  // namespace periods
