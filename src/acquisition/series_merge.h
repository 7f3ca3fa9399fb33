#pragma once

// How a query result joins the held window. Pure functions over a time vector and its matrix;
// every index is clamped, so short or unusual held data never index out of range.
// Precondition of the merges: held and new values have the same column count (the timer
// checks it first and reloads otherwise).

#include "shared/series_load.h"
#include "support/float_matrix.h"

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace acquisition {

// Index of the first stamp not less than `v` (the size when all are smaller).
std::size_t lower_bound_index(const std::vector<qint64>& times, qint64 v);

// Right extension: the held rows from the bucket that holds `start_ts` (the start floored to
// `grid_step`, where a full read of the window begins) up to, not including, the five newest
// (which the query read again), then all new rows.
SeriesResult merge_right(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                         qint64 start_ts, qint64 grid_step, const std::vector<qint64>& fresh_times,
                         const FloatMatrix& fresh_values);

// The same right extension written into the held arrays themselves, without allocating, when
// the row count stays as it is (the usual runtime tick: one second in, one second out). Returns
// false, changing nothing, when it would not.
bool merge_right_in_place(std::vector<qint64>& held_times, FloatMatrix& held_values,
                          qint64 start_ts, qint64 grid_step,
                          const std::vector<qint64>& fresh_times, const FloatMatrix& fresh_values);

// Left extension: all new rows (the query ended at the oldest held stamp, so its last row
// stands for held row 0), then held rows 1 up to the first stamp at or after `end_ts`.
SeriesResult merge_left(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                        qint64 end_ts, const std::vector<qint64>& fresh_times,
                        const FloatMatrix& fresh_values);

// Cut-out: the held rows from the first stamp at or after `start_ts` to the first stamp at or
// after `end_ts`, both included (on a coarse grid that is the first stamp past the end).
SeriesResult cut_out(const std::vector<qint64>& held_times, const FloatMatrix& held_values,
                     qint64 start_ts, qint64 end_ts);

}  // namespace acquisition
