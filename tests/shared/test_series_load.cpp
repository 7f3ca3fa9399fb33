// series_load against the real sandbox server: the raw read, the per-second and the aggregate
// aligned reads, their rollback rules and their log lines.

#include "log_capture.h"
#include "shared/series_load.h"
#include "test_db.h"
#include "test_series_load_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace seriestest;
using vontrel::DbError;

namespace {

// The value expected in a grid cell that no good sample fills.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Converts epoch seconds to whole microseconds, rounded to nearest. For example, 10.8 gives
// 10800000 and -0.3 gives -300000.
qint64 us(double epochSec) { return static_cast<qint64>(std::llround(epochSec * 1e6)); }

// One VALUES entry of public.tsdata; value and quality are SQL texts ("NULL" allowed).
std::string sample(double epochSec, int tag, const std::string& value,
                   const std::string& quality = "192")
{
    // The stamp is built from integer microseconds divided as numeric, so sub-second parts such as
    // .001 reach the server as text of the exact microsecond count.
    return "(to_timestamp(" + std::to_string(us(epochSec)) + "::numeric / 1000000), " +
           std::to_string(tag) + ", " + value + ", " + quality + ")";
}

// Builds one multi-row INSERT, which needs at least one sample to form a complete VALUES list.
std::string insertRaw(const std::vector<std::string>& samples)
{
    std::string sql = "INSERT INTO tsdata (time_stamp, tag_id, value, value_quality) VALUES ";
    for (std::size_t i = 0; i < samples.size(); ++i)
        sql += (i ? ", " : "") + samples[i];
    return sql;
}

// One VALUES entry of an aggregate table (time_stamp, tag_id, avg_value).
std::string bucket(qint64 epochSec, int tag, const std::string& value)
{
    // Aggregate buckets are given in whole seconds.
    return "(to_timestamp(" + std::to_string(epochSec) + "), " + std::to_string(tag) + ", " +
           value + ")";
}

// The table name is pasted into the SQL text as given.
std::string insertAggregate(const std::string& table, const std::vector<std::string>& rows)
{
    std::string sql = "INSERT INTO " + table + " (time_stamp, tag_id, avg_value) VALUES ";
    for (std::size_t i = 0; i < rows.size(); ++i)
        sql += (i ? ", " : "") + rows[i];
    return sql;
}

// Column j of a matrix as a vector (NaN compared as equal through FloatMatrix rules).
std::vector<float> column(const FloatMatrix& m, std::size_t j) { return columnOf(m, j).toVector(); }

// Compares through sameFloats, under which NaN matches NaN, so gaps can be listed as expected
// values.
#define EXPECT_FLOATS(actual, ...) \
    EXPECT_PRED2(sameFloats, actual, (std::vector<float>{__VA_ARGS__}))

// Gives count values spaced by step; range(t, 4, 60) is t, t+60, t+120, t+180.
std::vector<qint64> range(qint64 first, qint64 count, qint64 step = 1)
{
    std::vector<qint64> v;
    for (qint64 k = 0; k < count; ++k)
        v.push_back(first + k * step);
    return v;
}

// Each test gets its own ScratchDb. RecordingConnection counts statements and rollbacks, keeps the
// last SQL, its parameters and result format, and can be made to fail its rollback.
class SeriesDb : public ::testing::Test {
protected:
    std::unique_ptr<RecordingConnection> connect(bool autocommit = true)
    {
        // The autocommit flag picks the settings; the tests compare rollback counts with it on and
        // off.
        return std::make_unique<RecordingConnection>(db.settings(autocommit), std::nullopt);
    }
    testdb::ScratchDb db;
};

// The +08:00 offset is the session offset in which the server renders the bound parameters.
const double T = kDay;  // 2025-12-18 08:00:00 +08:00

}  // namespace

// ---- fetch_tsdata_raw ---------------------------------------------------------------------------

TEST_F(SeriesDb, RawStatementIsFixedTextWithTypedParametersInBinary)
{
    auto conn = connect();
    // The repeated tag 5 is passed on as given, as the "{5,7,5}" array shows.
    fetch_tsdata_raw(*conn, {5, 7, 5}, at(T), at(T + 25));
    const std::string expected =
        "\n        SELECT FLOOR(EXTRACT(EPOCH FROM time_stamp))::int AS ts_sec, tag_id, value, "
        "value_quality\n        FROM public.tsdata\n        WHERE tag_id = ANY($1) AND time_stamp "
        "BETWEEN $2 AND $3\n        ORDER BY tag_id, time_stamp ASC\n    ";
    EXPECT_EQ(conn->lastSql, expected);
    // Pinning the length as well makes any change to the statement's whitespace fail.
    EXPECT_EQ(conn->lastSql.size(), 234u);
    ASSERT_EQ(conn->lastParams.size(), 3u);
    // 1007 and 1184 are PostgreSQL's type OIDs for int4[] and timestamptz.
    EXPECT_EQ(conn->lastParams[0].type, 1007u);  // int4[]
    EXPECT_EQ(*conn->lastParams[0].text, "{5,7,5}");
    EXPECT_EQ(conn->lastParams[1].type, 1184u);  // timestamptz
    EXPECT_EQ(*conn->lastParams[1].text, "2025-12-18 08:00:00+08:00");
    EXPECT_EQ(conn->lastParams[2].type, 1184u);
    EXPECT_EQ(*conn->lastParams[2].text, "2025-12-18 08:00:25+08:00");
    EXPECT_EQ(conn->lastFormat, vontrel::ResultFormat::Binary);
}

TEST_F(SeriesDb, RawReadReturnsRowsInTagThenTimeOrderWithInclusiveBoundsAndNulls)
{
    // Both bounds are inclusive: T and T+20 are found, while T-0.001 and T+20.001 are not. Tag 1's
    // samples at 10.2 and 10.8 share the second t+10 and come back in time order after any tag-2
    // row is sorted by tag.
    db.exec(insertRaw({
        sample(T + 10.8, 1, "2.5"),
        sample(T + 10.2, 1, "1.5"),
        sample(T, 2, "10", "NULL"),        // exactly at start
        sample(T + 20, 2, "NULL", "0"),    // exactly at end
        sample(T - 0.001, 2, "99"),        // just before start
        sample(T + 20.001, 2, "99"),       // just after end
        sample(T + 5, 3, "7"),             // not requested
    }));
    auto conn = connect();
    const RawRows rows = fetch_tsdata_raw(*conn, {2, 1}, at(T), at(T + 20));
    ASSERT_EQ(rows.size(), 4u);
    const qint32 t = static_cast<qint32>(kDay);
    // Two samples of one second: same ts_sec, the earlier first.
    EXPECT_EQ(rows.ts_sec, (std::vector<qint32>{t + 10, t + 10, t, t + 20}));
    EXPECT_EQ(rows.tag_id, (std::vector<qint64>{1, 1, 2, 2}));
    EXPECT_EQ(rows.row(0).value, 1.5);
    EXPECT_EQ(rows.row(1).value, 2.5);
    EXPECT_EQ(rows.row(0).value_quality, 192);
    EXPECT_EQ(rows.row(2).value_quality, std::nullopt);  // NULL quality stays NULL
    EXPECT_EQ(rows.row(3).value, std::nullopt);          // NULL value stays NULL
    EXPECT_EQ(rows.row(3).value_quality, 0);             // bad quality is not filtered here
    // The plain value array holds NaN where row() reports a NULL as nullopt.
    EXPECT_TRUE(std::isnan(rows.value[3]));
}

TEST_F(SeriesDb, RawSecondsAreFlooredAlsoBeforeTheEpoch)
{
    // FLOOR rounds toward minus infinity, so -0.3 s gives second -1 rather than 0.
    db.exec(insertRaw({sample(-0.3, 1, "1"), sample(0.7, 1, "2")}));
    auto conn = connect();
    const RawRows rows = fetch_tsdata_raw(*conn, {1}, at(-1), at(1));
    EXPECT_EQ(rows.ts_sec, (std::vector<qint32>{-1, 0}));
}

TEST_F(SeriesDb, RawEmptyTagListAndReversedRangeFindNothing)
{
    db.exec(insertRaw({sample(T, 1, "1")}));
    auto conn = connect();
    EXPECT_TRUE(fetch_tsdata_raw(*conn, {}, at(T - 5), at(T + 5)).empty());
    EXPECT_TRUE(fetch_tsdata_raw(*conn, {1}, at(T + 5), at(T - 5)).empty());
    // Equal bounds still match a sample stamped exactly at them.
    EXPECT_EQ(fetch_tsdata_raw(*conn, {1}, at(T), at(T)).size(), 1u);
}

TEST_F(SeriesDb, RawReadRollsBackOnlyWithoutAutocommit)
{
    db.exec(insertRaw({sample(T, 1, "1")}));
    for (bool autocommit : {true, false}) {
        SCOPED_TRACE(autocommit ? "autocommit on" : "autocommit off");
        auto conn = connect(autocommit);
        EXPECT_EQ(fetch_tsdata_raw(*conn, {1}, at(T), at(T)).size(), 1u);
        // Each read ends with the connection idle; only without autocommit does that take a
        // rollback.
        EXPECT_EQ(conn->rollbacks, autocommit ? 0 : 1);
        EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
    }
}

// 2147483648 seconds does not fit the ::int cast of ts_sec, so the server fails the statement. A
// rollback is attempted exactly once in all four cases, with autocommit on as well. The caught
// error is the statement's, even when the rollback fails too.
TEST_F(SeriesDb, RawFailureIsRolledBackAndTheStatementsOwnErrorReachesTheCaller)
{
    // A sample after 2038-01-19T03:14:07Z no longer fits the 32-bit seconds: the server fails.
    db.exec(insertRaw({sample(2147483648.0, 1, "1")}));
    for (bool autocommit : {true, false}) {
        for (bool rollbackFails : {false, true}) {
            SCOPED_TRACE(std::string(autocommit ? "autocommit on" : "autocommit off") +
                         (rollbackFails ? ", rollback fails" : ""));
            auto conn = connect(autocommit);
            conn->failRollback = rollbackFails;
            try {
                fetch_tsdata_raw(*conn, {1}, at(2147483000), at(2147484000));
                ADD_FAILURE() << "no error";
            } catch (const DbError& e) {
                EXPECT_NE(std::string(e.what()).find("integer out of range"), std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(conn->rollbacks, 1);
            // The idle state is checked only when the injected rollback failure is off.
            if (!rollbackFails) {
                EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
            }
        }
    }
}

TEST_F(SeriesDb, RawFailingRollbackAfterSuccessReachesTheCaller)
{
    db.exec(insertRaw({sample(T, 1, "1")}));
    // Without autocommit a successful read still rolls back, and a failure there replaces the
    // result with the rollback's error.
    auto conn = connect(false);
    conn->failRollback = true;
    try {
        fetch_tsdata_raw(*conn, {1}, at(T), at(T));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "injected rollback failure");
    }
    EXPECT_EQ(conn->rollbacks, 1);

    // With autocommit on there is no rollback to fail.
    auto autoConn = connect(true);
    autoConn->failRollback = true;
    EXPECT_EQ(fetch_tsdata_raw(*autoConn, {1}, at(T), at(T)).size(), 1u);
    EXPECT_EQ(autoConn->rollbacks, 0);
}

TEST_F(SeriesDb, TagIdBeyond32BitsFailsBeforeTheStatementWithOneRollbackAttempt)
{
    auto conn = connect(false);
    // 2147483648 is beyond int4, so the call fails with no statement sent, though one rollback is
    // still attempted. -2147483649 falls below the range for the aligned read too.
    EXPECT_THROW(fetch_tsdata_raw(*conn, {1, 2147483648LL}, at(T), at(T)), DbError);
    EXPECT_EQ(conn->statements, 0);
    EXPECT_EQ(conn->rollbacks, 1);
    EXPECT_THROW(fetch_tsdata_aligned_arrays(*conn, {-2147483649LL}, at(T), at(T)), DbError);
}

// ---- fetch_tsdata_aligned_arrays ----------------------------------------------------------------

TEST_F(SeriesDb, AlignedEmptyTagListTouchesNoConnection)
{
    auto conn = connect();
    // A closed connection shows the call returns 0 x 0 without using it, and unlike the aggregate
    // read it logs nothing.
    conn->close();  // would fail if it were used
    LogCapture log;
    const SeriesResult r = fetch_tsdata_aligned_arrays(*conn, {}, at(T + 9), at(T));
    EXPECT_TRUE(r.times.empty());
    EXPECT_EQ(r.values.rows(), 0u);
    EXPECT_EQ(r.values.cols(), 0u);
    EXPECT_EQ(conn->statements, 0);
    EXPECT_EQ(conn->rollbacks, 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SeriesDb, AlignedGridRowsColumnsAndQualityRules)
{
    // The cases here agree with a quality being good when both bits of 192 are set, or when it is
    // NULL. 192, 216 and -1 are kept, while 0 and 64 give NaN. A bad sample gives NaN and is not
    // filled from its neighbours.
    db.exec(insertRaw({
        // tag 5
        sample(T + 0.9, 5, "1"),
        sample(T + 1.2, 5, "2"),
        sample(T + 1.8, 5, "3"),            // same second, later: wins
        sample(T + 2, 5, "4"),
        sample(T + 3, 5, "99", "0"),        // bad between good neighbours
        sample(T + 4, 5, "6"),
        sample(T + 5.1, 5, "7"),
        sample(T + 5.6, 5, "NULL"),         // good NULL value over an earlier one: NaN
        sample(T + 6, 5, "8", "NULL"),      // NULL quality counts as good
        sample(T + 7, 5, "9", "64"),        // uncertain is not good
        sample(T + 8, 5, "10", "216"),      // good with substatus bits
        sample(T + 9, 5, "11", "-1"),       // all bits set: good
        // tag 7
        sample(T + 1, 7, "0.1"),            // rounded to the nearest float
        sample(T + 9, 7, "1e300"),          // beyond float: infinity
        // not requested
        sample(T + 2, 8, "5"),
    }));
    auto conn = connect();
    const SeriesResult r = fetch_tsdata_aligned_arrays(*conn, {5, 7, 5, 6}, at(T), at(T + 9));
    // One grid row per second from T to T+9 inclusive: ten rows.
    EXPECT_EQ(r.times, range(kDay, 10));
    ASSERT_EQ(r.values.rows(), 10u);
    ASSERT_EQ(r.values.cols(), 4u);
    // [5, 7, 5, 6]: the repeated id fills its last column; column 0 and the tag without
    // samples stay all NaN.
    EXPECT_FLOATS(column(r.values, 0), NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN);
    // Tag 5, traced by second: 0.9 gives 1. At second 1, 3 replaces 2. Second 3 is bad and gives
    // NaN. At second 5 a later NULL turns 7 into NaN. Second 7 is uncertain and gives NaN.
    EXPECT_FLOATS(column(r.values, 2), 1, 3, 4, NaN, 6, NaN, 8, NaN, 10, 11);
    // 0.1 is kept as the nearest float, and 1e300, beyond float, becomes infinity.
    EXPECT_FLOATS(column(r.values, 1), NaN, 0.1f, NaN, NaN, NaN, NaN, NaN, NaN, NaN,
                  std::numeric_limits<float>::infinity());
    EXPECT_FLOATS(column(r.values, 3), NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN);
}

TEST_F(SeriesDb, AlignedBoundsAreTruncatedAndOffGridSecondsDropped)
{
    db.exec(insertRaw({sample(-0.3, 1, "1"), sample(0.2, 1, "2"), sample(1.5, 1, "3")}));
    auto conn = connect();
    // -0.5 s truncates to 0: the sample of second -1 is read but lies off the grid.
    const SeriesResult r = fetch_tsdata_aligned_arrays(*conn, {1}, {-500000, 0}, {1500000, 0});
    EXPECT_EQ(r.times, (std::vector<qint64>{0, 1}));
    EXPECT_FLOATS(column(r.values, 0), 2, 3);
}

TEST_F(SeriesDb, AlignedOneSecondAndReversedWindows)
{
    db.exec(insertRaw({sample(T + 0.9, 1, "4.5")}));
    auto conn = connect();
    // Both bounds in one second: one grid row. The end bound stays inclusive to the
    // microsecond, so the sample at .900 needs an end at or after it.
    const SeriesResult one = fetch_tsdata_aligned_arrays(*conn, {1}, at(T), at(T + 0.95));
    EXPECT_EQ(one.times, (std::vector<qint64>{kDay}));
    EXPECT_FLOATS(column(one.values, 0), 4.5f);
    // With the end at T the sample at T+0.9 is outside the raw read, so the single cell is NaN.
    const SeriesResult exact = fetch_tsdata_aligned_arrays(*conn, {1}, at(T), at(T));
    EXPECT_EQ(exact.times, (std::vector<qint64>{kDay}));
    EXPECT_FLOATS(column(exact.values, 0), NaN);

    // End one second before start: no grid rows, but one column per tag.
    const SeriesResult reversed = fetch_tsdata_aligned_arrays(*conn, {1, 2}, at(T), at(T - 1));
    EXPECT_TRUE(reversed.times.empty());
    EXPECT_EQ(reversed.values.rows(), 0u);
    // A reversed window keeps one column per tag, 0 x 2, where the aggregate read returns 0 x 0.
    EXPECT_EQ(reversed.values.cols(), 2u);
}

TEST_F(SeriesDb, AlignedTimesDependOnTheBoundsOnly)
{
    db.exec(insertRaw({sample(T + 1, 1, "1"), sample(T + 2, 2, "2")}));
    auto conn = connect();
    // T to T+3 gives four rows whatever tags are asked for and whether or not they have data.
    const SeriesResult a = fetch_tsdata_aligned_arrays(*conn, {1}, at(T), at(T + 3));
    const SeriesResult b = fetch_tsdata_aligned_arrays(*conn, {2, 3, 4}, at(T), at(T + 3));
    const SeriesResult c = fetch_tsdata_aligned_arrays(*conn, {9}, at(T), at(T + 3));
    EXPECT_EQ(a.times, b.times);
    EXPECT_EQ(a.times, c.times);
    EXPECT_EQ(c.values, FloatMatrix(4, 1));  // all NaN
}

// The aligned read follows the raw read's rollback rules: one rollback without autocommit, none
// with it, and the server's error still reaches the caller when the rollback also fails.
TEST_F(SeriesDb, AlignedRollbackRulesAreThoseOfTheRawRead)
{
    db.exec(insertRaw({sample(T, 1, "1")}));
    auto off = connect(false);
    fetch_tsdata_aligned_arrays(*off, {1}, at(T), at(T));
    EXPECT_EQ(off->rollbacks, 1);
    EXPECT_EQ(off->transactionStatus(), PQTRANS_IDLE);

    auto on = connect(true);
    fetch_tsdata_aligned_arrays(*on, {1}, at(T), at(T));
    EXPECT_EQ(on->rollbacks, 0);

    db.exec(insertRaw({sample(2147483648.0, 1, "1")}));
    auto failing = connect(false);
    failing->failRollback = true;
    try {
        fetch_tsdata_aligned_arrays(*failing, {1}, at(2147483000), at(2147484000));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("integer out of range"), std::string::npos);
    }
    EXPECT_EQ(failing->rollbacks, 1);
}

TEST_F(SeriesDb, AlignedQualityCodeBeyond32BitsFailsTheCall)
{
    db.exec("ALTER TABLE tsdata ALTER COLUMN value_quality TYPE bigint");
    // The offending row is of bad quality and off the grid: it fails the call all the same.
    db.exec(insertRaw({sample(T, 1, "1"), sample(T + 60, 1, "2", "4294967296")}));
    auto conn = connect();
    // The out-of-range quality surfaces as std::range_error rather than DbError.
    EXPECT_THROW(fetch_tsdata_aligned_arrays(*conn, {1}, at(T), at(T + 60)), std::range_error);
    // Within 32 bits a bigint column reads like an integer one.
    db.exec("UPDATE tsdata SET value_quality = 192");
    // T to T+1 gives 1 at T and NaN at T+1; the sample at T+60 lies outside.
    EXPECT_FLOATS(column(fetch_tsdata_aligned_arrays(*conn, {1}, at(T), at(T + 1)).values, 0), 1, NaN);
}

TEST_F(SeriesDb, AlignedTimingLineOnlyAboveOneSecondAndOnlyWithGoodSamples)
{
    db.exec(insertRaw({sample(T, 1, "1"), sample(T + 1, 2, "2", "0")}));
    auto conn = connect();
    {
        // The four clock reads give total = fourth - first, SQL = third - second and arrays =
        // fourth - third. Here the total is exactly 1000.0 ms, which is not above the limit, so
        // nothing is logged.
        ScriptedClock clock({100.0, 100.25, 100.75, 101.0});  // exactly 1000.0 ms
        LogCapture log;
        fetch_tsdata_aligned_arrays(*conn, {1, 2}, at(T), at(T + 2));
        EXPECT_EQ(clock.reads(), 4u);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        ScriptedClock clock({100.0, 100.25, 100.75, 101.0001});  // 1000.1 ms
        LogCapture log;
        fetch_tsdata_aligned_arrays(*conn, {1, 2}, at(T), at(T + 2));
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].first, spdlog::level::info);
        // 101.0001 - 100.0 gives 1000.1 ms in total, 100.75 - 100.25 gives 500.0 ms of SQL, and
        // 101.0001 - 100.75 gives 250.1 ms of arrays. Seconds T..T+2 make 3 rows, and 3 x 2 tags
        // make 6 points.
        EXPECT_EQ(log.lines()[0],
                  "[fetch_tsdata_aligned_arrays] | total: 1000.1 ms | SQL: 500.0 ms | arrays: "
                  "250.1 ms | tags: 2 | seconds: 3 | points: 6");
    }
    {
        // Slow, but nothing came back, or only bad samples: no line.
        ScriptedClock clock({0.0, 0.0, 0.0, 5.0});
        LogCapture log;
        // Tag 3 has no samples and tag 2 only a bad one, so even 5 s logs nothing.
        fetch_tsdata_aligned_arrays(*conn, {3}, at(T), at(T + 2));
        fetch_tsdata_aligned_arrays(*conn, {2}, at(T), at(T + 2));
        EXPECT_TRUE(log.lines().empty());
    }
}

// ---- fetch_aggregated_tsdata_aligned_arrays ----------------------------------------------------

TEST_F(SeriesDb, AggregateRefusedInputIsLoggedAndNeverQueried)
{
    auto conn = connect();
    LogCapture log;
    const SeriesResult empty =
        fetch_aggregated_tsdata_aligned_arrays(*conn, "tsdata_minutely", "avg_value", {}, at(T + 60), at(T));
    EXPECT_TRUE(empty.times.empty());
    EXPECT_EQ(empty.values.rows() + empty.values.cols(), 0u);

    const SeriesResult reversed = fetch_aggregated_tsdata_aligned_arrays(
        *conn, "tsdata_minutely", "avg_value", {1, 2}, at(T + 60.5), at(T));
    EXPECT_TRUE(reversed.times.empty());
    EXPECT_EQ(reversed.values.rows() + reversed.values.cols(), 0u);  // 0 x 0, not 0 x 2

    EXPECT_EQ(conn->statements, 0);
    const std::vector<LogCapture::Record> expected{
        {spdlog::level::warn, "tag_ids 为空"},
        {spdlog::level::err,
         "start(2025-12-18 08:01:00.500000+08:00) > end(2025-12-18 08:00:00+08:00)"}};
    EXPECT_EQ(log.records(), expected);
}

TEST_F(SeriesDb, AggregateUndeclaredTableIsRefusedBeforeAnySql)
{
    auto conn = connect();
    // A table or value column outside the accepted set throws DbError before any statement; here
    // "tsdata" and "value" are both refused.
    EXPECT_THROW(fetch_aggregated_tsdata_aligned_arrays(*conn, "tsdata", "avg_value", {1}, at(T), at(T + 60)),
                 DbError);
    EXPECT_THROW(fetch_aggregated_tsdata_aligned_arrays(*conn, "tsdata_minutely", "value", {1}, at(T), at(T + 60)),
                 DbError);
    EXPECT_EQ(conn->statements, 0);
}

TEST_F(SeriesDb, AggregateRowsLandOnTheGridPointAtOrBeforeTheirStamp)
{
    const qint64 t = kDay;
    db.exec(insertAggregate("tsdata_minutely", {
        bucket(t - 30, 1, "1"),     // 30 s before the aligned start: row -1, dropped
        bucket(t + 90, 1, "2"),     // between grid points: row 1
        bucket(t + 120, 2, "3"),
        bucket(t + 150, 2, "4"),    // same cell, later: wins
        bucket(t + 60, 3, "6"),
        bucket(t + 90, 3, "NULL"),  // same cell, later and absent: NaN
        bucket(t + 180, 3, "0.1"),  // rounded to the nearest float
    }));
    auto conn = connect();
    // 08:00:10 .. 08:03:20 aligns to 08:00 .. 08:03.
    const SeriesResult r = fetch_aggregated_tsdata_aligned_arrays(
        *conn, "tsdata_minutely", "avg_value", {1, 2, 1, 3, 4}, at(T + 10), at(T + 200));
    EXPECT_EQ(r.times, range(t, 4, 60));
    ASSERT_EQ(r.values.cols(), 5u);
    EXPECT_FLOATS(column(r.values, 0), NaN, NaN, NaN, NaN);  // tag 1 fills its last column
    EXPECT_FLOATS(column(r.values, 2), NaN, 2, NaN, NaN);
    EXPECT_FLOATS(column(r.values, 1), NaN, NaN, 4, NaN);
    EXPECT_FLOATS(column(r.values, 3), NaN, NaN, NaN, 0.1f);
    EXPECT_FLOATS(column(r.values, 4), NaN, NaN, NaN, NaN);
}

TEST_F(SeriesDb, AggregateGridStepFollowsTheTableWithOrWithoutPublicPrefix)
{
    const qint64 t = kDay;
    db.exec(insertAggregate("tsdata_hourly", {bucket(t, 1, "1"), bucket(t + 3600, 1, "2")}));
    db.exec(insertAggregate("tsdata_daily", {bucket(t, 1, "5")}));  // days start at 00:00 UTC
    auto conn = connect();
    // The table name sets the step, 3600 s here, and the "public." prefix is accepted and kept in
    // the SQL. T+10 to T+3 h aligns to four hourly rows.
    const SeriesResult hourly = fetch_aggregated_tsdata_aligned_arrays(
        *conn, "public.tsdata_hourly", "avg_value", {1}, at(T + 10), at(T + 3 * 3600));
    EXPECT_EQ(hourly.times, range(t, 4, 3600));
    EXPECT_FLOATS(column(hourly.values, 0), 1, 2, NaN, NaN);
    EXPECT_NE(conn->lastSql.find("public.tsdata_hourly"), std::string::npos);

    // With a daily step, T to T+86400 gives two rows; T is 00:00 UTC, so the bucket at t fills row
    // 0.
    const SeriesResult daily = fetch_aggregated_tsdata_aligned_arrays(
        *conn, "tsdata_daily", "avg_value", {1}, at(T), at(T + 86400));
    EXPECT_EQ(daily.times, range(t, 2, 86400));
    EXPECT_FLOATS(column(daily.values, 0), 5, NaN);
}

TEST_F(SeriesDb, AggregateEqualBoundsGiveOneRowAndNoRowsGiveANaNGrid)
{
    db.exec(insertAggregate("tsdata_minutely", {bucket(kDay, 1, "1.5")}));
    auto conn = connect();
    // Both bounds T+20 align down to T, giving one row holding the bucket at kDay.
    const SeriesResult one = fetch_aggregated_tsdata_aligned_arrays(
        *conn, "tsdata_minutely", "avg_value", {1}, at(T + 20), at(T + 20));
    EXPECT_EQ(one.times, (std::vector<qint64>{kDay}));
    EXPECT_FLOATS(column(one.values, 0), 1.5f);

    // max_value is an accepted column. With no rows the result is an all-NaN 11 x 2 grid for
    // T..T+600 at 60 s.
    const SeriesResult none = fetch_aggregated_tsdata_aligned_arrays(
        *conn, "tsdata_minutely", "max_value", {7, 8}, at(T), at(T + 600));
    EXPECT_EQ(none.times, range(kDay, 11, 60));
    EXPECT_EQ(none.values, FloatMatrix(11, 2));
}

TEST_F(SeriesDb, AggregateTimingLineOnlyAboveOneSecondEvenWithoutRows)
{
    db.exec(insertAggregate("tsdata_minutely", {bucket(kDay, 1, "1")}));
    auto conn = connect();
    {
        // Exactly 1000.0 ms in total logs nothing; the clock is read four times as in the aligned
        // read.
        ScriptedClock clock({7.0, 7.5, 7.75, 8.0});
        LogCapture log;
        fetch_aggregated_tsdata_aligned_arrays(*conn, "tsdata_minutely", "avg_value", {1, 2}, at(T), at(T + 120));
        EXPECT_EQ(clock.reads(), 4u);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        ScriptedClock clock({7.0, 7.5, 7.75, 8.0001});
        LogCapture log;
        fetch_aggregated_tsdata_aligned_arrays(*conn, "tsdata_minutely", "avg_value", {1, 2}, at(T), at(T + 120));
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].first, spdlog::level::info);
        // 7.75 - 7.5 gives 250.0 ms of SQL and 8.0001 - 7.75 gives 250.1 ms of arrays. T..T+120
        // makes 3 steps, and 3 x 2 tags make 6 points.
        EXPECT_EQ(log.lines()[0],
                  "[fetch_aggregated_tsdata_aligned_arrays] | total: 1000.1 ms | SQL: 250.0 ms | "
                  "arrays: 250.1 ms | tags: 2 | steps: 3 | points: 6");
    }
    {
        ScriptedClock clock({0.0, 0.0, 0.0, 2.0});
        LogCapture log;
        // Tag 9 has no rows, yet 2 s in total still logs a line, with 3 points for one tag over 3
        // steps.
        fetch_aggregated_tsdata_aligned_arrays(*conn, "tsdata_minutely", "avg_value", {9}, at(T), at(T + 120));
        EXPECT_EQ(log.count("| tags: 1 | steps: 3 | points: 3"), 1);
    }
}
