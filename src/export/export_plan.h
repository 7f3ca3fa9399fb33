#pragma once

// The pure parts of an export: how the range is cut into blocks and the tags into chunks, how a
// chunk's gaps are filled and its rows thinned, and how a block's columns are put in file order.

#include "shared/series_load.h"
#include "support/float_matrix.h"
#include "vontrel/aware_time.h"

#include <QtGlobal>

#include <cstddef>
#include <map>
#include <vector>

namespace csv_export {

// Both ends included.
struct TimeBlock {
    vontrel::AwareDateTime start;
    vontrel::AwareDateTime end;
};

// Blocks of `block_sec` seconds from `start` on, the last one ending at `end`: [S, S+b-1],
// [S+b, S+2b-1], ..., [S+kb, E] with k the largest whole number for which S+kb < E. The last
// block therefore holds 2 to b+1 seconds; no block when `end` is not after `start`. Every bound
// but the final `end` carries `start`'s UTC offset. Throws std::invalid_argument when b <= 0.
std::vector<TimeBlock> time_blocks(const vontrel::AwareDateTime& start,
                                   const vontrel::AwareDateTime& end, qint64 block_sec);

// The ids without repeats, in the order of their first occurrence.
std::vector<qint64> distinct_ids(const std::vector<qint64>& ids);

// Consecutive slices of at most `chunk_size` ids (chunk_size >= 1).
std::vector<std::vector<qint64>> id_chunks(const std::vector<qint64>& ids, std::size_t chunk_size);

// current * 100 // total, for 0 <= current <= total, total > 0.
int progress_percent(qint64 current, qint64 total);

// Fills each column of `data` forward (column i belongs to chunk[i]); the gap before a tag's
// first value takes its carried value, and the carried value becomes the column's last entry.
// Throws std::out_of_range for an id without a carried value.
void fill_gaps_and_carry(FloatMatrix& data, const std::vector<qint64>& chunk,
                         std::map<qint64, double>& carried);

// With a step above 1, keeps only the rows whose epoch second is a whole multiple of it
// (aligned to the epoch, not to the range start); a step of 1 or less keeps every row.
void keep_sampled_rows(SeriesResult& rows, qint64 sampling_step);

// One row per time, one column per entry of `dbid_list`: the column gathered for that id, NaN
// for an id that has none. A repeated id fills each of its columns.
FloatMatrix assemble_block(const std::vector<qint64>& dbid_list, std::size_t rows,
                           const std::map<qint64, std::vector<float>>& columns);

}  // namespace csv_export
