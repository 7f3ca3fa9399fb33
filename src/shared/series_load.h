#pragma once

// series_load: stateless reads of raw and aggregated samples of a list of tags onto a regular
// time grid, the gap fill, and the time conversion the reads take their bounds in.
//
// Every function here may run on any thread. None of them locks, commits or closes the
// connection: the caller serialises its use (the display-data timer holds its connection lock
// around a whole call; an export thread owns its connection). The only shared thing touched is
// spdlog's default logger (the process-wide logger that log_config sets up).

#include "support/float_matrix.h"
#include "vontrel/aware_time.h"
#include "vontrel/connection.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

// ---- Time conversion ---------------------------------------------------------------------------

// The instant `ts` (epoch seconds; a fraction is kept to the microsecond, rounded to nearest,
// ties to even) at the UTC offset that the local time zone has at the moment of the call, not
// at `ts`: in summer a winter instant comes back with the summer offset (same instant).
// Throws std::out_of_range when `ts` is not finite, or when the instant or its local reading
// falls outside the years 1..9999.
vontrel::AwareDateTime ts_to_aware(double ts);

// ts_to_aware with "the moment of the call" given as epoch seconds, so the offset rule can be
// checked for any season; ts_to_aware(ts) is ts_to_aware_at(ts, time(nullptr)).
vontrel::AwareDateTime ts_to_aware_at(double ts, qint64 now_epoch_sec);

// ---- Raw samples (public.tsdata) ---------------------------------------------------------------

// One raw row, for callers that want rows rather than columns.
struct RawRow {
    qint32 ts_sec = 0;                     // floor of the sample's epoch seconds
    qint64 tag_id = 0;
    std::optional<double> value;           // nullopt: NULL
    std::optional<qint64> value_quality;   // nullopt: NULL (counts as good in the aligned read)
};

// The raw rows column by column, in query order (tag id ascending, then time ascending).
// Columns rather than row records, so a read of a million rows is a handful of allocations.
struct RawRows {
    std::vector<qint32> ts_sec;
    std::vector<qint64> tag_id;
    std::vector<double> value;           // NaN where value_null is set
    std::vector<quint8> value_null;      // 1: the value was NULL
    std::vector<qint64> value_quality;   // 0 where quality_null is set
    std::vector<quint8> quality_null;    // 1: the quality was NULL

    std::size_t size() const { return ts_sec.size(); }
    bool empty() const { return ts_sec.empty(); }
    RawRow row(std::size_t i) const;
};

// The raw samples of `tag_ids` with start <= time_stamp <= end (both inclusive; start after end
// finds nothing). The statement is fixed text with three parameters (int4[] of the ids, two
// timestamptz bounds), read in binary format.
// Failure rules:
//  - the statement fails (or an id does not fit 32 bits, or the result has an unexpected
//    shape): one rollback is attempted, its own failure is ignored, and the original error
//    (vontrel::DbError) is rethrown unchanged;
//  - success with autocommit off: exactly one rollback ends the transaction the read opened;
//    if it fails, its error reaches the caller and no rows are returned.
RawRows fetch_tsdata_raw(vontrel::Connection& conn, const std::vector<qint64>& tag_ids,
                         const vontrel::AwareDateTime& start, const vontrel::AwareDateTime& end);

// ---- Aligned reads -----------------------------------------------------------------------------

// Retrieval result: `times` ascending epoch seconds on a regular grid, both ends included;
// `values` one row per time, one column per requested tag in request order (a repeated id gets
// its data in its last column only), NaN where no value exists. An empty request gives an empty
// `times` and a 0 x 0 `values`.
struct SeriesResult {
    std::vector<qint64> times;
    FloatMatrix values;
};

// Raw samples on the one-second grid from trunc(start) to trunc(end) (epoch seconds truncated
// towards zero). Only good samples count: (quality & HIGH_MASK) == HIGH_GOOD, a NULL quality
// being good; within one second the latest good sample wins, a NULL value writing NaN.
// An empty tag list returns at once without touching the connection. Errors of the raw read
// reach the caller unchanged; a tag id or quality code beyond 32 bits fails the call.
// Logs one info line "[fetch_tsdata_aligned_arrays] | total: ..." when the call took more than
// 1000 ms and found at least one good sample.
// The rows are placed straight from the binary result (same statement and rollback rules as
// fetch_tsdata_raw), with no per-row allocation and one column lookup per tag run.
SeriesResult fetch_tsdata_aligned_arrays(vontrel::Connection& conn,
                                         const std::vector<qint64>& tag_ids,
                                         const vontrel::AwareDateTime& start,
                                         const vontrel::AwareDateTime& end);

// Rows of an aggregate table on its grid (tsdata_minutely 60 s, tsdata_hourly 3600 s,
// tsdata_daily 86400 s, any other name 60 s; a "public." prefix is ignored for the step and
// passed on unchanged). The grid runs from the aligned start to the aligned end given by
// vontrel::align_time_range; a row lands on the grid point at or before its stamp (floor
// division), rows off the grid are dropped, the later of two rows on one cell wins.
// An empty tag list logs the warning "tag_ids 为空", start after end logs
// "start(<start>) > end(<end>)" at error level; both return an empty result without a query.
// vontrel refuses an undeclared table or value column (vontrel::DbError) before any SQL; its
// errors reach the caller unchanged. Logs one info timing line when the call took more than
// 1000 ms, also when no row came back.
SeriesResult fetch_aggregated_tsdata_aligned_arrays(vontrel::Connection& conn, const QString& table,
                                                    const QString& value_column,
                                                    const std::vector<qint64>& tag_ids,
                                                    const vontrel::AwareDateTime& start,
                                                    const vontrel::AwareDateTime& end);

// ---- Gap fill ----------------------------------------------------------------------------------

// In place: every NaN takes the last earlier non-NaN value of `arr`; the NaNs before the first
// such value take `first_fill_value` (rounded to float). Infinities are values and carry
// forward. An array without NaN is only read. Works on a column of a FloatMatrix in place
// (mutableColumnOf) as well as on a contiguous array.
void nan_forward_fill_1d_inplace(MutableColumnView arr,
                                 double first_fill_value = std::numeric_limits<double>::quiet_NaN());
void nan_forward_fill_1d_inplace(std::vector<float>& arr,
                                 double first_fill_value = std::numeric_limits<double>::quiet_NaN());

// ---- Heap ---------------------------------------------------------------------------------------

namespace series_load {

// glibc gives freed heap back to the system whenever the free block at the top of the heap
// exceeds M_TRIM_THRESHOLD (128 KiB by default). Freeing a result of a million rows - thousands
// of small libpq blocks - then trims once per block: the first PQclear of such a result took
// ~0.45 s for 0.7 M rows, on the main thread and on a pool thread alike (glibc raises its
// threshold itself only afterwards). A threshold of 64 MiB turns that into a few ms, at the cost
// of keeping up to 64 MiB of freed heap for the next read.
// Fixing that threshold also freezes glibc's mmap threshold at 128 KiB, which would make every
// new grid matrix (2.7 MB for 16 tags x 12 h) a fresh mmap paid for in page faults on each
// tick; the mmap threshold is therefore raised to its 32 MiB maximum at the same time.
// The reads call this once themselves before their first query; a program may call it earlier.
// Idempotent, thread-safe; does nothing outside glibc.
void tune_heap_for_large_results();

}  // namespace series_load
