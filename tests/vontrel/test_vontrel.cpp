/*
 * Checks the vontrel database layer against a scratch PostgreSQL server: the text form of
 * offset-aware times, flooring time ranges onto an aggregation grid, the int4 array parameter, the
 * transaction state each call leaves, closing and pinging connections, aggregate reads and their
 * handling of unexpected column types, refusal of undeclared table or column names, connect
 * errors, the tag catalogue and the database listing. Tests on the VontrelDb fixture start from a
 * fresh ScratchDb holding four minute rows and three tags; the column-type test makes its own
 * database per case. CountingConnection wraps Connection and counts statements and rollbacks,
 * which shows that a refused read sends nothing.
 */
#include "test_db.h"
#include "vontrel/connection.h"
#include "vontrel/db_error.h"
#include "vontrel/tag.h"
#include "vontrel/tsdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace vontrel;

namespace {

// Builds a time from whole epoch seconds, stored in microseconds, with the UTC offset in seconds:
// at(600) is {600 000 000, 0}.
AwareDateTime at(qint64 epochSec, int offset = 0) { return {epochSec * 1000000, offset}; }

// Counts what reaches the server, to prove a refused call sends nothing.
class CountingConnection : public Connection {
public:
    using Connection::Connection;
    // Counts before delegating, so a statement the server rejects still counts.
    Result execute(const std::string& sql, const std::vector<Param>& params,
                   ResultFormat format) override
    {
        ++statements;
        return Connection::execute(sql, params, format);
    }
    // Counted the same way, before the base rollback runs.
    void rollback() override
    {
        ++rollbacks;
        Connection::rollback();
    }
    int statements = 0;
    int rollbacks = 0;
};

class VontrelDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tag 1 has minute buckets at 600, 660 (NULL value) and 720 s, and tag 2 only at 660; the
        // aggregate read tests depend on these stamps.
        db.exec("INSERT INTO tsdata_minutely (time_stamp, tag_id, avg_value) VALUES"
                " (to_timestamp(600), 1, 1.5), (to_timestamp(660), 1, NULL),"
                " (to_timestamp(720), 1, 3.5), (to_timestamp(660), 2, 7.0)");
        // Inserted out of id order, with tag 2 deleted, so the catalogue test shows both the
        // ordering and the deleted filter; only tag 3 carries a desc entry.
        db.exec("INSERT INTO tag_info (tag_id, tag_name, description, deleted) VALUES"
                " (3, 'TI-101', '{\"desc\": \"Reaktortemperatur °C\"}', false),"
                " (1, 'PI-7', '{}', false),"
                " (2, 'old', '{\"desc\": \"gone\"}', true)");
    }
    testdb::ScratchDb db;
};

}  // namespace

TEST(AwareDateTime, TextIsIsoWithOffsetAndMicrosecondsOnlyWhenPresent)
{
    struct Case {
        AwareDateTime t;
        const char* text;
    } cases[] = {
        {{0, 8 * 3600}, "1970-01-01 08:00:00+08:00"},
        {{1766016000LL * 1000000, 0}, "2025-12-18 00:00:00+00:00"},
        {{-1, 0}, "1969-12-31 23:59:59.999999+00:00"},
        {{1500000, -5 * 3600 - 1800}, "1969-12-31 18:30:01.500000-05:30"},
        {{kMinEpochUs, 0}, "0001-01-01 00:00:00+00:00"},
        {{951782400LL * 1000000, 0}, "2000-02-29 00:00:00+00:00"},
    };
    // The offset shifts the wall clock shown, microseconds appear as six digits only when
    // non-zero, and negative times floor into the previous second: −1 µs prints as
    // 23:59:59.999999.
    for (const auto& c : cases)
        EXPECT_EQ(c.t.text(), c.text);
}

TEST(AlignTimeRange, FloorsBothBoundsOntoTheGrid)
{
    struct Case {
        qint64 start, end, step, offset, wantStart, wantEnd;
    } cases[] = {
        {600, 720, 60, 0, 600, 720},        // on the grid
        {630, 749, 60, 0, 600, 720},        // inside buckets
        {-30, 30, 60, 0, -60, 0},           // before the epoch: floor, not truncation
        {3599, 7201, 3600, 0, 0, 7200},
        {100, 100, 60, 30, 90, 90},         // shifted grid
        {86400 + 5, 86400 * 3 - 1, 86400, 0, 86400, 86400 * 2},
    };
    // Each bound is floored to offset + k × step: with step 60 and offset 30, 100 goes to 90; −30
    // floors to −60 rather than truncating to 0.
    for (const auto& c : cases) {
        const auto [s, e] = align_time_range(at(c.start), at(c.end), c.step, c.offset);
        EXPECT_EQ(s, c.wantStart) << c.start;
        EXPECT_EQ(e, c.wantEnd) << c.end;
    }
    // A fraction of a second before the grid point still belongs to the earlier bucket.
    const auto [s, e] = align_time_range({600 * 1000000 - 1, 0}, {600 * 1000000, 0}, 60, 0);
    // 600 s − 1 µs floors to 540, while the end bound 600 is already on the grid.
    EXPECT_EQ(s, 540);
    EXPECT_EQ(e, 600);
}

TEST(Param, TagIdsBeyond32BitsAreRefused)
{
    // Ids render as a PostgreSQL array literal; an empty list gives {}.
    EXPECT_EQ(*Param::int4Array({5, -7, 2147483647}).text, "{5,-7,2147483647}");
    EXPECT_EQ(*Param::int4Array({}).text, "{}");
    // 2^31 does not fit int4, so building the parameter throws.
    EXPECT_THROW(Param::int4Array({2147483648LL}), DbError);
}

TEST_F(VontrelDb, TransactionStateAfterEachCall)
{
    // Both modes run because only without autocommit does a statement leave a transaction open.
    for (bool autocommit : {true, false}) {
        SCOPED_TRACE(autocommit ? "autocommit" : "no autocommit");
        auto conn = get_conn(db.settings(autocommit));
        EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
        conn->execute("SELECT 1");
        EXPECT_EQ(conn->transactionStatus(), autocommit ? PQTRANS_IDLE : PQTRANS_INTRANS);
        conn->rollback();
        EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
        conn->rollback();  // harmless without a transaction

        // The reads end their own transaction, so now() moves on between them.
        fetch_aggregated_tsdata_raw(*conn, "tsdata_minutely", "avg_value", {1}, at(0), at(900));
        EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
        get_all_tags(*conn);
        EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);

        EXPECT_TRUE(ping(conn.get()));
        EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);

        // A failing statement throws; without autocommit the server leaves the transaction
        // aborted, so it has to be rolled back before the next statement, while with autocommit
        // SELECT 2 runs directly.
        EXPECT_THROW(conn->execute("SELECT no_such_column"), DbError);
        if (!autocommit) {
            EXPECT_EQ(conn->transactionStatus(), PQTRANS_INERROR);
            conn->rollback();
        }
        EXPECT_EQ(conn->execute("SELECT 2").rows(), 1);
    }
}

TEST_F(VontrelDb, CloseIsIdempotentAndUseAfterCloseIsAnError)
{
    auto conn = get_conn(db.settings());
    // Closing twice must not throw; afterwards execute and rollback throw DbError, and ping
    // reports false, as it does for a null connection.
    conn->close();
    conn->close();
    EXPECT_TRUE(conn->closed());
    EXPECT_THROW(conn->execute("SELECT 1"), DbError);
    EXPECT_THROW(conn->rollback(), DbError);
    EXPECT_FALSE(ping(conn.get()));
    EXPECT_FALSE(ping(nullptr));
}

TEST_F(VontrelDb, PingIsFalseOnceTheServerEndsTheBackend)
{
    auto conn = get_conn(db.settings(false));
    // The backend's process id lets the fixture's own connection end that backend from the server
    // side.
    const std::string pid = std::to_string(PQbackendPID(conn->handle()));
    ASSERT_TRUE(ping(conn.get()));
    db.exec("SELECT pg_terminate_backend(" + pid + ")");
    // ping notices the ended backend and reports false rather than throwing.
    EXPECT_FALSE(ping(conn.get()));
    EXPECT_THROW(conn->execute("SELECT 1"), DbError);
}

TEST_F(VontrelDb, AggregateReadReturnsBucketsOverlappingTheWindow)
{
    auto conn = get_conn(db.settings());
    // 630..700 overlaps the buckets stamped 600 and 660, not 720.
    const auto rows =
        fetch_aggregated_tsdata_raw(*conn, "public.tsdata_minutely", "avg_value", {1, 2}, at(630), at(700));
    // Rows come ordered by time stamp and then tag id; a NULL value arrives as NaN.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.time_stamp, (std::vector<qint64>{600, 660, 660}));
    EXPECT_EQ(rows.tag_id, (std::vector<qint32>{1, 1, 2}));
    EXPECT_EQ(rows.value[0], 1.5);
    EXPECT_TRUE(std::isnan(rows.value[1]));
    EXPECT_EQ(rows.value[2], 7.0);

    // An empty tag list yields no rows.
    EXPECT_TRUE(fetch_aggregated_tsdata_raw(*conn, "tsdata_minutely", "avg_value", {}, at(0), at(900)).empty());
}

// Aggregate tables whose columns are not of the types the schema declares: each either reads
// the stored values exactly or is refused with the column's name and type, never misread.
TEST(AggregateColumnTypes, ReadRightOrRefusedWithColumnAndType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Real values are widened from float, so −0.1 reads as the float nearest −0.1; numeric values,
    // including 'NaN', the infinities, 1e400 (read as infinity) and −1e-400 (read as −0.0), become
    // doubles; bigint and smallint tag ids read as ints; timestamp without time zone, integer and
    // text values and numeric tag ids are refused.
    struct Case {
        const char* alter;       // changes the schema's table before the rows go in
        const char* values;      // avg_value of tag 1 at 600, 660, ... as SQL literals
        std::vector<double> want;  // empty: the read is refused
        const char* column;
        const char* type;
    } cases[] = {
        {"", "1.5, 2.5, NULL, -0.1", {1.5, 2.5, nan, -0.1}, "", ""},
        {"ALTER COLUMN avg_value TYPE real", "1.5, 2.5, NULL, -0.1",
         {1.5, 2.5, nan, static_cast<double>(-0.1f)}, "", ""},
        {"ALTER COLUMN avg_value TYPE numeric",
         "1.5, 2.5, NULL, 0.1, -123456789.123456789, 0.000012345, 1e20, 12345678901234567890.5,"
         " 'NaN', 'Infinity', '-Infinity', 0, -7, 10000, 0.0001, 1e400, -1e-400",
         {1.5, 2.5, nan, 0.1, -123456789.123456789, 0.000012345, 1e20, 12345678901234567890.5,
          nan, inf, -inf, 0.0, -7.0, 10000.0, 0.0001, inf, -0.0},
         "", ""},
        {"ALTER COLUMN tag_id TYPE bigint", "1.5, 2.5", {1.5, 2.5}, "", ""},
        {"ALTER COLUMN time_stamp TYPE timestamp without time zone", "1.5", {}, "time_stamp",
         "timestamp without time zone"},
        {"ALTER COLUMN avg_value TYPE integer", "1, 2", {}, "avg_value", "integer"},
        {"ALTER COLUMN avg_value TYPE text", "'1.5'", {}, "avg_value", "text"},
        {"ALTER COLUMN tag_id TYPE smallint", "1.5", {1.5}, "", ""},
        {"ALTER COLUMN tag_id TYPE numeric", "1.5", {}, "tag_id", "numeric"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alter);
        testdb::ScratchDb db;
        // The first case leaves the schema as declared.
        if (*c.alter)
            db.exec(std::string("ALTER TABLE tsdata_minutely ") + c.alter);
        // WITH ORDINALITY numbers the values from 1, so they land at 600, 660, 720 s and on; the
        // tag id goes in as the literal '1', so the same statement works whatever tag_id's type
        // is.
        db.exec(std::string("INSERT INTO tsdata_minutely (time_stamp, tag_id, avg_value)"
                            " SELECT to_timestamp(540 + 60 * n), '1', v"
                            " FROM unnest(ARRAY[") + c.values + "]) WITH ORDINALITY AS x(v, n)");
        auto conn = get_conn(db.settings());
        // An empty want means the read must throw, and its message must name both the changed
        // column and its type.
        if (c.want.empty()) {
            try {
                fetch_aggregated_tsdata_raw(*conn, "tsdata_minutely", "avg_value", {1}, at(0),
                                            at(100000));
                ADD_FAILURE() << "read without an error";
            } catch (const DbError& e) {
                const std::string text = e.what();
                EXPECT_NE(text.find(c.column), std::string::npos) << text;
                EXPECT_NE(text.find(c.type), std::string::npos) << text;
            }
            continue;
        }
        const auto rows = fetch_aggregated_tsdata_raw(*conn, "tsdata_minutely", "avg_value", {1},
                                                      at(0), at(100000));
        ASSERT_EQ(rows.size(), c.want.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows.time_stamp[i], 600 + 60 * static_cast<qint64>(i));
            EXPECT_EQ(rows.tag_id[i], 1);
            // NaN never equals itself, so the NULL and 'NaN' rows are checked with isnan.
            if (std::isnan(c.want[i]))
                EXPECT_TRUE(std::isnan(rows.value[i])) << i;
            else
                EXPECT_EQ(rows.value[i], c.want[i]) << i;
        }
    }
}

TEST_F(VontrelDb, UndeclaredTableOrColumnNeverReachesTheServer)
{
    // Counting wraps a real connection, so any name that slipped through would show up in
    // statements.
    CountingConnection conn(db.settings(), std::nullopt);
    // Injection attempts, undeclared or differently cased table names, another schema and an
    // undeclared or extended column name.
    const std::pair<const char*, const char*> refused[] = {
        {"tsdata_minutely; DROP TABLE tag_info", "avg_value"},
        {"tsdata", "avg_value"},
        {"pg_catalog.pg_authid", "avg_value"},
        {"other.tsdata_minutely", "avg_value"},
        {"TSDATA_MINUTELY", "avg_value"},
        {"tsdata_minutely", "avg_value FROM tag_info --"},
        {"tsdata_minutely", "value"},
    };
    for (const auto& [table, column] : refused)
        EXPECT_THROW(fetch_aggregated_tsdata_raw(conn, table, column, {1}, at(0), at(900)), DbError)
            << table << " / " << column;
    // Zero statements: every refusal happens before anything is sent.
    EXPECT_EQ(conn.statements, 0);
    // The tag table is still whole after the first table name's DROP attempt.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tag_info"), "3");
}

TEST_F(VontrelDb, DatabaseNameIsTakenLiterally)
{
    auto settings = db.settings();
    // Read as a connection string, this would point the host at /nonexistent; taken literally, it
    // is just a database name that does not exist.
    settings.dbname = "host=/nonexistent dbname=" + QString::fromStdString(db.name());
    try {
        get_conn(settings);
        FAIL() << "a database name was parsed as a connection string";
    } catch (const DbError& e) {
        // The message quoting host=/nonexistent shows that the whole string was used as the
        // database name.
        EXPECT_NE(std::string(e.what()).find("host=/nonexistent"), std::string::npos) << e.what();
    }
}

TEST_F(VontrelDb, ConnectFailureCarriesNoPassword)
{
    auto settings = db.settings();
    // Nothing listens on port 1, so the connect fails, and its message must not contain the
    // password.
    settings.port = 1;
    settings.password = "s3cr3t-Pa55";
    try {
        get_conn(settings, 5);
        FAIL() << "connected to port 1";
    } catch (const DbError& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos);
    }
}

TEST_F(VontrelDb, TagCatalogueFiltersDeletedTags)
{
    auto conn = get_conn(db.settings());
    // With false, deleted tags are left out; results come in tag_id order, 1 then 3.
    const auto live = get_all_tags(*conn, false);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].tag_id, 1);
    EXPECT_EQ(live[0].tag_name, "PI-7");
    EXPECT_FALSE(live[0].description.contains("desc"));
    // desc() is empty when the description JSON has no desc key.
    EXPECT_EQ(live[0].desc(), "");
    EXPECT_EQ(live[1].tag_name, "TI-101");
    // Non-ASCII text in the JSON comes back intact as UTF-8.
    EXPECT_EQ(live[1].desc(), QString::fromUtf8("Reaktortemperatur °C"));

    const auto all = get_all_tags(*conn, true);
    // Including deleted tags puts id 2, old, between the other two.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].tag_name, "old");
}

TEST_F(VontrelDb, AvailableDatabasesAreTheTsdbOnes)
{
    // Dropping first clears probes left behind by an interrupted run.
    testdb::execAdmin("DROP DATABASE IF EXISTS tsdb_listing_probe");
    testdb::execAdmin("DROP DATABASE IF EXISTS plant_listing_probe");
    testdb::execAdmin("CREATE DATABASE tsdb_listing_probe");
    testdb::execAdmin("CREATE DATABASE plant_listing_probe");

    auto settings = db.settings(false);
    settings.dbname = "no_such_database";  // a wrong configured name must not hide the list
    const QStringList names = fetch_available_tsdbs(settings);
    testdb::execAdmin("DROP DATABASE tsdb_listing_probe");
    testdb::execAdmin("DROP DATABASE plant_listing_probe");

    EXPECT_TRUE(names.contains("tsdb_listing_probe"));
    EXPECT_TRUE(names.contains(QString::fromStdString(db.name())));
    // Only names starting with tsdb are listed, so neither postgres nor the plant probe appears.
    EXPECT_FALSE(names.contains("plant_listing_probe"));
    EXPECT_FALSE(names.contains("postgres"));
    for (const auto& name : names)
        EXPECT_TRUE(name.startsWith("tsdb")) << name.toStdString();
}
