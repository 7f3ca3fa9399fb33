/*
 * Runs the raw sample statement in binary format and decodes its rows, either into column vectors
 * or straight onto a one-second grid. runRawQuery executes the statement, checks the result's
 * column count and wire types, and applies the rollback rules before either reader walks the
 * PGresult. Conversion failures throw std::range_error naming the row, after the query's
 * transaction has already been ended.
 */
#include "shared/series_load.h"

#include "shared/series_clock.h"
#include "shared/series_timing.h"
#include "vontrel/binary_read.h"
#include "vontrel/db_error.h"
#include "vontrel/quality.h"

#include <libpq-fe.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

using vontrel::AwareDateTime;
using vontrel::Connection;
using vontrel::DbError;

// The raw sample statement, byte for byte; values only ever travel as parameters.
constexpr char kRawSql[] =
    "\n"
    "        SELECT FLOOR(EXTRACT(EPOCH FROM time_stamp))::int AS ts_sec, tag_id, value, value_quality\n"
    "        FROM public.tsdata\n"
    "        WHERE tag_id = ANY($1) AND time_stamp BETWEEN $2 AND $3\n"
    "        ORDER BY tag_id, time_stamp ASC\n"
    "    ";
// Any edit to the statement text changes its length and stops the build.
static_assert(sizeof(kRawSql) - 1 == 234, "the raw statement is 234 characters");

// A value beyond the float range becomes an infinity, as IEEE conversion rounds it.
static_assert(std::numeric_limits<float>::is_iec559, "IEEE floats");

// These positions follow the order of the SELECT list.
enum Column { kTs = 0, kTag = 1, kValue = 2, kQuality = 3 };

using vontrel::binary::readInteger;
using vontrel::binary::readReal;
using vontrel::binary::Wire;

struct RawShape {
    Wire ts, tag, value, quality;
};

// The column must be binary and of one of the listed types; with realAllowed false, the float
// types are rejected too.
Wire wireOf(const PGresult* res, int col, bool realAllowed)
{
    if (PQfformat(res, col) != 1)
        throw DbError("raw sample column " + std::string(PQfname(res, col)) + " is not binary");
    const std::optional<Wire> w = vontrel::binary::wireIn(
        PQftype(res, col), {Wire::Int2, Wire::Int4, Wire::Int8, Wire::Float4, Wire::Float8});
    if (!w)
        throw DbError("raw sample column " + std::string(PQfname(res, col)) +
                      " has an unsupported type (oid " + std::to_string(PQftype(res, col)) + ")");
    if (!realAllowed && !vontrel::binary::isInteger(*w))
        throw DbError("raw sample column " + std::string(PQfname(res, col)) + " is not an integer");
    return *w;
}

RawShape shapeOf(const vontrel::Result& res)
{
    // Exactly four columns are needed because Column indexes them directly.
    if (res.columns() != 4)
        throw DbError("raw sample query returned " + std::to_string(res.columns()) +
                      " columns, expected 4");
    const PGresult* r = res.get();
    return {wireOf(r, kTs, false), wireOf(r, kTag, false), wireOf(r, kValue, true),
            wireOf(r, kQuality, false)};
}

// Runs the raw statement with its failure rules; the result is complete when this returns.
vontrel::Result runRawQuery(Connection& conn, const std::vector<qint64>& tag_ids,
                            const AwareDateTime& start, const AwareDateTime& end, RawShape& shape)
{
    series_load::tune_heap_for_large_results();
    vontrel::Result res;
    try {
        res = conn.execute(kRawSql,
                           {vontrel::Param::int4Array(tag_ids), vontrel::Param::timestamptz(start),
                            vontrel::Param::timestamptz(end)},
                           vontrel::ResultFormat::Binary);
        // The shape check sits inside the try, so a malformed result also gets the rollback.
        shape = shapeOf(res);
    } catch (...) {
        try {
            conn.rollback();
        } catch (...) {
            // The caller is told about the failure that came first.
        }
        // Rethrows the original exception unchanged.
        throw;
    }
    // Ends the transaction the read opened; a failure here is the caller's to see.
    if (!conn.autocommit())
        conn.rollback();
    return res;
}

[[noreturn]] void throwConversion(int row, const char* what)
{
    throw std::range_error("raw sample row " + std::to_string(row) + ": " + what);
}

inline qint32 require32(qint64 v, int row, const char* what)
{
    // Checked in 64 bits before narrowing: 2147483648 throws instead of wrapping.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throwConversion(row, what);
    return static_cast<qint32>(v);
}

}  // namespace

RawRow RawRows::row(std::size_t i) const
{
    RawRow r;
    // .at() throws std::out_of_range for an index past the end.
    r.ts_sec = ts_sec.at(i);
    r.tag_id = tag_id.at(i);
    if (!value_null.at(i))
        r.value = value.at(i);
    if (!quality_null.at(i))
        r.value_quality = value_quality.at(i);
    return r;
}

RawRows fetch_tsdata_raw(Connection& conn, const std::vector<qint64>& tag_ids,
                         const AwareDateTime& start, const AwareDateTime& end)
{
    RawShape shape{};
    const vontrel::Result res = runRawQuery(conn, tag_ids, start, end, shape);
    const PGresult* r = res.get();
    const int n = res.rows();
    RawRows rows;
    // Every column is sized once to the row count, and the loop fills them by index.
    rows.ts_sec.resize(n);
    rows.tag_id.resize(n);
    rows.value.resize(n);
    rows.value_null.resize(n);
    rows.value_quality.resize(n);
    rows.quality_null.resize(n);
    for (int i = 0; i < n; ++i) {
        // A NULL time stamp or tag id fails the whole call.
        if (PQgetisnull(r, i, kTs) || PQgetisnull(r, i, kTag))
            throwConversion(i, "NULL time stamp or tag id");
        rows.ts_sec[i] = require32(readInteger(PQgetvalue(r, i, kTs), shape.ts), i, "ts_sec beyond 32 bits");
        // The tag id stays at 64 bits here; only the time stamp must fit in 32.
        rows.tag_id[i] = readInteger(PQgetvalue(r, i, kTag), shape.tag);
        rows.value_null[i] = PQgetisnull(r, i, kValue) ? 1 : 0;
        rows.value[i] = rows.value_null[i] ? std::numeric_limits<double>::quiet_NaN()
                                           : readReal(PQgetvalue(r, i, kValue), shape.value);
        rows.quality_null[i] = PQgetisnull(r, i, kQuality) ? 1 : 0;
        rows.value_quality[i] =
            rows.quality_null[i] ? 0 : readInteger(PQgetvalue(r, i, kQuality), shape.quality);
    }
    return rows;
}

SeriesResult fetch_tsdata_aligned_arrays(Connection& conn, const std::vector<qint64>& tag_ids,
                                         const AwareDateTime& start, const AwareDateTime& end)
{
    // Returns before the connection is touched, giving empty times and a default matrix.
    if (tag_ids.empty())
        return {};
    series_load::detail::CallTimes t;
    t.t0_total = series_load::monotonic_seconds();

    const qint64 nTags = static_cast<qint64>(tag_ids.size());
    // A repeated id keeps its last position.
    std::unordered_map<qint64, qint64> tagIdToCol;
    // A repeated id ends up mapped to its last position.
    for (qint64 j = 0; j < nTags; ++j)
        tagIdToCol[tag_ids[static_cast<std::size_t>(j)]] = j;

    // The grid bounds are the truncated epoch seconds: 100.9 to 103.2 gives 100..103, four rows.
    const qint64 startTs = start.epochSecondsTruncated();
    const qint64 endTs = end.epochSecondsTruncated();
    // With start after end there are no rows, but the query still runs.
    const qint64 nTimes = endTs >= startTs ? endTs - startTs + 1 : 0;
    SeriesResult out;
    out.times.resize(static_cast<std::size_t>(nTimes));
    for (qint64 k = 0; k < nTimes; ++k)
        out.times[static_cast<std::size_t>(k)] = startTs + k;
    out.values = FloatMatrix(static_cast<std::size_t>(nTimes), static_cast<std::size_t>(nTags));

    RawShape shape{};
    t.t0_sql = series_load::monotonic_seconds();
    const vontrel::Result res = runRawQuery(conn, tag_ids, start, end, shape);
    t.t1_sql = series_load::monotonic_seconds();

    const int n = res.rows();
    // With no rows, the grid is returned without a timing line.
    if (n == 0)
        return out;

    const qint64 highMask = static_cast<qint64>(vontrel::Quality::HIGH_MASK);
    const qint64 highGood = static_cast<qint64>(vontrel::Quality::HIGH_GOOD);
    const PGresult* r = res.get();
    float* cells = out.values.data();
    bool anyGood = false;
    // Rows come ordered by tag, so the column is looked up once per run of one tag.
    bool inRun = false;
    qint64 runTag = 0;
    qint64 runCol = -1;
    for (int i = 0; i < n; ++i) {
        // Every row is converted, good or not: an id or code beyond 32 bits fails the call.
        if (PQgetisnull(r, i, kTs) || PQgetisnull(r, i, kTag))
            throwConversion(i, "NULL time stamp or tag id");
        const qint32 tag = require32(readInteger(PQgetvalue(r, i, kTag), shape.tag), i,
                                     "tag id beyond 32 bits");
        // A NULL quality counts as good.
        qint64 quality = highGood;
        if (!PQgetisnull(r, i, kQuality))
            quality = require32(readInteger(PQgetvalue(r, i, kQuality), shape.quality), i,
                                "quality code beyond 32 bits");
        // Bad samples are skipped only after their id and quality have passed the 32-bit checks.
        if ((quality & highMask) != highGood)
            continue;
        anyGood = true;
        if (!inRun || tag != runTag) {
            inRun = true;
            runTag = tag;
            const auto it = tagIdToCol.find(tag);
            // -1 marks a tag that was not requested, and every row of its run is skipped.
            runCol = it == tagIdToCol.end() ? -1 : it->second;
        }
        if (runCol < 0)
            continue;
        // The row is the seconds after startTs: with startTs 100, a sample at 102 goes to row 2.
        const qint64 row = readInteger(PQgetvalue(r, i, kTs), shape.ts) - startTs;
        if (row < 0 || row >= nTimes)
            continue;
        // Rows of a run are in time order, so the latest sample of a second wins.
        cells[row * nTags + runCol] =
            PQgetisnull(r, i, kValue)
                ? std::numeric_limits<float>::quiet_NaN()
                : static_cast<float>(readReal(PQgetvalue(r, i, kValue), shape.value));
    }
    // Without a good sample, the call returns before timing and logging.
    if (!anyGood)
        return out;

    t.t1_total = series_load::monotonic_seconds();
    // Logs only when the call was slow.
    series_load::detail::logIfSlow("fetch_tsdata_aligned_arrays", t, nTags, "seconds", nTimes);
    return out;
}
