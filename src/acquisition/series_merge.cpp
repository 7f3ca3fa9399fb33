#include "acquisition/series_merge.h"

#include "acquisition/acquisition_constants.h"
#include "support/text_format.h"

#include <algorithm>
#include <cstring>

namespace acquisition {

namespace {

// Rows [from, to) of a held pair; an empty or reversed range gives no rows.
struct RowRange {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t size() const { return to > from ? to - from : 0; }
};

void copyRows(const FloatMatrix& source, RowRange range, FloatMatrix& target,
              std::size_t target_row)
{
    // A matrix shorter than its time vector leaves its missing rows NaN rather than overrun.
    range.to = std::min(range.to, source.rows());
    if (range.size() == 0 || source.cols() == 0)
        return;
    std::memcpy(target.rowPtr(target_row), source.rowPtr(range.from),
                range.size() * source.cols() * sizeof(float));
}

// The held rows of `held` followed by all fresh rows, or the other way round.
SeriesResult join(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                  RowRange held, const std::vector<qint64>& fresh_times,
                  const FloatMatrix& fresh_values, bool held_first)
{
    const std::size_t cols = held.size() > 0 ? held_values.cols() : fresh_values.cols();
    SeriesResult out;
    out.values = FloatMatrix(held.size() + fresh_times.size(), cols);
    out.times.reserve(held.size() + fresh_times.size());

    // An empty range may start past the end: never form an iterator from it.
    const auto heldBegin = held.size() > 0
                               ? held_times.begin() + static_cast<std::ptrdiff_t>(held.from)
                               : held_times.end();
    const auto heldEnd = heldBegin + static_cast<std::ptrdiff_t>(held.size());
    const RowRange freshRows{0, fresh_times.size()};
    if (held_first) {
        out.times.insert(out.times.end(), heldBegin, heldEnd);
        out.times.insert(out.times.end(), fresh_times.begin(), fresh_times.end());
        copyRows(held_values, held, out.values, 0);
        copyRows(fresh_values, freshRows, out.values, held.size());
    } else {
        out.times.insert(out.times.end(), fresh_times.begin(), fresh_times.end());
        out.times.insert(out.times.end(), heldBegin, heldEnd);
        copyRows(fresh_values, freshRows, out.values, 0);
        copyRows(held_values, held, out.values, fresh_times.size());
    }
    return out;
}

}  // namespace

std::size_t lower_bound_index(const std::vector<qint64>& times, qint64 v)
{
    return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), v) -
                                    times.begin());
}

namespace {

// The held rows a right extension keeps. A minute or hour window starting inside a bucket
// keeps that bucket, as a full read does; otherwise the first row, the row count and the time
// ticks would change every other tick.
RowRange keptByRightMerge(const std::vector<qint64>& held_times, qint64 start_ts,
                          qint64 grid_step)
{
    const std::size_t n = held_times.size();
    const std::size_t keepEnd = n > static_cast<std::size_t>(kRightOverlapRows)
                                    ? n - kRightOverlapRows
                                    : 0;
    const qint64 bucketStart = textfmt::floorDiv(start_ts, grid_step) * grid_step;
    return {lower_bound_index(held_times, bucketStart), keepEnd};
}

}  // namespace

SeriesResult merge_right(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                         qint64 start_ts, qint64 grid_step, const std::vector<qint64>& fresh_times,
                         const FloatMatrix& fresh_values)
{
    return join(held_times, held_values, keptByRightMerge(held_times, start_ts, grid_step),
                fresh_times, fresh_values, true);
}

bool merge_right_in_place(std::vector<qint64>& held_times, FloatMatrix& held_values,
                          qint64 start_ts, qint64 grid_step,
                          const std::vector<qint64>& fresh_times, const FloatMatrix& fresh_values)
{
    // A new 12-hour matrix per tick costs more in fresh pages than the merge itself.
    const RowRange kept = keptByRightMerge(held_times, start_ts, grid_step);
    const std::size_t n = held_times.size();
    const std::size_t fresh = fresh_times.size();
    if (kept.size() + fresh != n || held_values.rows() != n || fresh_values.rows() != fresh ||
        held_values.cols() != fresh_values.cols())
        return false;

    const std::size_t cols = held_values.cols();
    const auto keptBegin = held_times.begin() + static_cast<std::ptrdiff_t>(kept.from);
    if (kept.from > 0 && kept.size() > 0) {
        std::move(keptBegin, keptBegin + static_cast<std::ptrdiff_t>(kept.size()),
                  held_times.begin());
        if (cols > 0)
            std::memmove(held_values.rowPtr(0), held_values.rowPtr(kept.from),
                         kept.size() * cols * sizeof(float));
    }
    std::copy(fresh_times.begin(), fresh_times.end(),
              held_times.begin() + static_cast<std::ptrdiff_t>(kept.size()));
    if (fresh > 0 && cols > 0)
        std::memcpy(held_values.rowPtr(kept.size()), fresh_values.rowPtr(0),
                    fresh * cols * sizeof(float));
    return true;
}

SeriesResult merge_left(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                        qint64 end_ts, const std::vector<qint64>& fresh_times,
                        const FloatMatrix& fresh_values)
{
    const std::size_t n = held_times.size();
    const std::size_t last = std::min(lower_bound_index(held_times, end_ts) + 1, n);
    const RowRange held{1, last};
    return join(held_times, held_values, held, fresh_times, fresh_values, false);
}

SeriesResult cut_out(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                     qint64 start_ts, qint64 end_ts)
{
    const std::size_t n = held_times.size();
    const RowRange held{lower_bound_index(held_times, start_ts),
                        std::min(lower_bound_index(held_times, end_ts) + 1, n)};
    return join(held_times, held_values, held, {}, FloatMatrix(0, held_values.cols()), true);
}

}  // namespace acquisition
