#pragma once

#include "vontrel/aware_time.h"
#include "vontrel/binary_read.h"
#include "vontrel/connection.h"

#include <QString>
#include <utility>
#include <vector>

namespace vontrel {

// (start_ts, end_ts): the grid points, step seconds apart and shifted by offset, of the first
// and the last bucket that overlap [start, end]. Both bounds are floored onto the grid, since a
// bucket is stamped with its start: a window starting at 08:00:30 still shows the 08:00 minute.
std::pair<qint64, qint64> align_time_range(const AwareDateTime& start, const AwareDateTime& end,
                                           qint64 step, qint64 offset = 0);

// Rows of an aggregate table, column by column; a NULL value is NaN.
struct AggregateRows {
    std::vector<qint64> time_stamp;  // epoch seconds of the bucket start
    std::vector<qint32> tag_id;
    std::vector<double> value;

    std::size_t size() const { return time_stamp.size(); }
    bool empty() const { return time_stamp.empty(); }
};

// An aggregate read's result with its three columns checked (time_stamp timestamp with time
// zone; tag_id smallint, integer or bigint; the value real, double precision or numeric; any
// other type is refused with DbError naming the column and its type), read row by row in place,
// so a large read is placed on its grid without a copy of its rows.
class AggregateResult {
public:
    int size() const { return result_.rows(); }
    // Row `row`'s bucket start in epoch seconds (floored), tag id and value (NaN for NULL).
    // DbError for a NULL or infinite stamp, a NULL tag id or one beyond 32 bits.
    qint64 time_stamp(int row) const;
    qint32 tag_id(int row) const;
    double value(int row) const;

private:
    friend AggregateResult query_aggregated_tsdata(Connection&, const QString&, const QString&,
                                                   const std::vector<qint64>&,
                                                   const AwareDateTime&, const AwareDateTime&);
    explicit AggregateResult(Result result);

    Result result_;
    // How the tag id and the value travel; the stamp is always timestamptz.
    binary::Wire tag_ = binary::Wire::Int4, value_ = binary::Wire::Float8;
};

// The statement of fetch_aggregated_tsdata_raw, its result left in place.
AggregateResult query_aggregated_tsdata(Connection& conn, const QString& table,
                                        const QString& value_column,
                                        const std::vector<qint64>& tag_ids,
                                        const AwareDateTime& start, const AwareDateTime& end);

// Buckets of `table` ("tsdata_minutely", "tsdata_hourly" or "tsdata_daily", optionally with
// "public.") that overlap [start, end], for the tags, ordered by tag and time. `value_column` is
// one of "first_value", "avg_value", "max_value", "min_value". Any other name is refused with
// DbError before any SQL is sent. With autocommit off the read's transaction is rolled back
// afterwards, so the server's now() does not stay frozen for later statements.
AggregateRows fetch_aggregated_tsdata_raw(Connection& conn, const QString& table,
                                          const QString& value_column,
                                          const std::vector<qint64>& tag_ids,
                                          const AwareDateTime& start, const AwareDateTime& end);

// Grid step in seconds of a declared aggregate table name (with or without "public."),
// or 0 when the name is not one of them.
qint64 aggregate_table_step(const QString& table);

}  // namespace vontrel
