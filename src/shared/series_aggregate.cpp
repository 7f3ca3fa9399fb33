#include "shared/series_load.h"

#include "shared/series_clock.h"
#include "shared/series_timing.h"
#include "support/text_format.h"
#include "vontrel/tsdata.h"

#include <spdlog/spdlog.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

struct GridStep {
    qint64 step;
    qint64 offset;
};

// Grid of each aggregate table, looked up with every "public." removed; any other name gets
// the minute grid (vontrel then refuses the name itself).
GridStep stepOf(QString table)
{
    table.remove(QStringLiteral("public."));
    if (table == QLatin1String("tsdata_hourly"))
        return {3600, 0};
    if (table == QLatin1String("tsdata_daily"))
        return {86400, 0};
    return {60, 0};  // tsdata_minutely and any other name
}

}  // namespace

SeriesResult fetch_aggregated_tsdata_aligned_arrays(vontrel::Connection& conn, const QString& table,
                                                    const QString& value_column,
                                                    const std::vector<qint64>& tag_ids,
                                                    const vontrel::AwareDateTime& start,
                                                    const vontrel::AwareDateTime& end)
{
    if (tag_ids.empty()) {
        spdlog::warn("tag_ids 为空");
        return {};
    }
    if (start > end) {
        spdlog::error("start({}) > end({})", start.text(), end.text());
        return {};
    }
    series_load::tune_heap_for_large_results();
    series_load::detail::CallTimes t;
    t.t0_total = series_load::monotonic_seconds();

    const GridStep grid = stepOf(table);
    const auto [startTs, endTs] = vontrel::align_time_range(start, end, grid.step, grid.offset);
    const qint64 nTimes = endTs >= startTs ? (endTs - startTs) / grid.step + 1 : 0;
    const qint64 nTags = static_cast<qint64>(tag_ids.size());
    SeriesResult out;
    out.times.resize(static_cast<std::size_t>(nTimes));
    for (qint64 k = 0; k < nTimes; ++k)
        out.times[static_cast<std::size_t>(k)] = startTs + k * grid.step;
    out.values = FloatMatrix(static_cast<std::size_t>(nTimes), static_cast<std::size_t>(nTags));

    // A repeated id keeps its last position.
    std::unordered_map<qint64, qint64> tagIdToCol;
    for (qint64 j = 0; j < nTags; ++j)
        tagIdToCol[tag_ids[static_cast<std::size_t>(j)]] = j;

    t.t0_sql = series_load::monotonic_seconds();
    // Placed straight from the result: a copy of a long window's rows would cost more than the
    // placement itself.
    const vontrel::AggregateResult rows =
        vontrel::query_aggregated_tsdata(conn, table, value_column, tag_ids, start, end);
    t.t1_sql = series_load::monotonic_seconds();

    float* cells = out.values.data();
    // Rows come ordered by tag, so the last looked-up column is usually the one needed.
    qint64 lastTag = 0;
    qint64 lastCol = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // Every row is converted, on the grid or not: one that cannot be fails the call.
        const qint64 stamp = rows.time_stamp(i);
        const qint64 tag = rows.tag_id(i);
        const float value = static_cast<float>(rows.value(i));
        // Floor division: a stamp 30 s before the aligned start is row -1, off the grid.
        const qint64 row = textfmt::floorDiv(stamp - startTs, grid.step);
        if (row < 0 || row >= nTimes)
            continue;
        if (lastCol < 0 || tag != lastTag) {
            const auto it = tagIdToCol.find(tag);
            if (it == tagIdToCol.end())
                throw std::out_of_range("aggregate row of tag " + std::to_string(tag) +
                                        ", which was not requested");
            lastTag = tag;
            lastCol = it->second;
        }
        // A NaN (absent) value writes NaN; the later of two rows on one cell wins.
        cells[row * nTags + lastCol] = value;
    }

    t.t1_total = series_load::monotonic_seconds();
    series_load::detail::logIfSlow("fetch_aggregated_tsdata_aligned_arrays", t, nTags, "steps",
                                   nTimes);
    return out;
}
