/*
 * These helpers let timer tests build database contents whose values can be recomputed, steer the
 * shared display records, and wait on Qt events. Generated SQL fills tsdata and the aggregate
 * tables with values that rawValue, minuteValue and hourValue predict. showTags and the window
 * setters write the records the timer reads. Counting services wrap the real connect and probe.
 * freshRead, TableLock and backendWaitsForLock give tests a reference read and a way to stall a
 * query.
 */
#include "timer_test_support.h"

#include "acquisition/acquisition_constants.h"
#include "shared/shared_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace acqtest {

// Each round processes events for up to 20 ms, then sleeps 2 ms. The final done() re-check lets a
// condition met right at the deadline count, and the function returns false on timeout.
bool pumpUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// Unlike pumpUntil, this never exits early: it always runs the full time.
void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// This mirrors the SQL t * 1000 + s % 1000 in insertRaw. For tag 2 at second 1699999205 the value
// is 2000 + 205 = 2205.
float rawValue(qint64 tag, qint64 ts) { return static_cast<float>(tag * 1000 + ts % 1000); }
// This matches insertMinutely's avg_value. For tag 1 at bucket 1699999200, 1699999200 / 60 =
// 28333320, and % 1000 gives 320, so the value is 1320.25.
float minuteValue(qint64 tag, qint64 bucket)
{
    return static_cast<float>(tag * 1000 + (bucket / 60) % 1000) + 0.25f;
}
// For tag 1 at bucket 1699999200, 1699999200 / 3600 = 472222, and % 1000 gives 222, so the value
// is 1222.75.
float hourValue(qint64 tag, qint64 bucket)
{
    return static_cast<float>(tag * 1000 + (bucket / 3600) % 1000) + 0.75f;
}

// This builds a PostgreSQL array literal: {1, 2} becomes "{1,2}" and an empty list becomes "{}".
std::string idList(const std::vector<qint64>& ids)
{
    std::string text = "{";
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "}";
}

void insertRaw(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 from,
               qint64 to)
{
    // generate_series includes both ends and is cross-joined with the tags. So [kBase, kBase +
    // 120] with two tags inserts 121 rows per tag.
    db.exec("INSERT INTO public.tsdata (time_stamp, tag_id, value, value_quality) "
            "SELECT to_timestamp(s), t, t * 1000 + s % 1000, 192 FROM generate_series(" +
            std::to_string(from) + "::bigint, " + std::to_string(to) + ") AS s, unnest('" +
            idList(tags) + "'::int[]) AS t");
}

namespace {

// The series steps by `step` from `from`. Only avg_value carries the predicted value, plus the
// literal offset text. The other value columns are written as zero.
void insertAggregate(const testdb::ScratchDb& db, const char* table, qint64 step, const char* offset,
                     const std::vector<qint64>& tags, qint64 from, qint64 to)
{
    const std::string s = std::to_string(step);
    db.exec(std::string("INSERT INTO public.") + table +
            " (time_stamp, tag_id, first_value, avg_value, max_value, min_value) "
            "SELECT to_timestamp(b), t, 0, t * 1000 + (b / " + s + ") % 1000 + " + offset +
            ", 0, 0 FROM generate_series(" + std::to_string(from) +
            "::bigint, " + std::to_string(to) + ", " + s + ") AS b, unnest('" + idList(tags) +
            "'::int[]) AS t");
}

}  // namespace

void insertMinutely(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 from,
                    qint64 to)
{
    insertAggregate(db, "tsdata_minutely", 60, "0.25", tags, from, to);
}

void insertHourly(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 from,
                  qint64 to)
{
    insertAggregate(db, "tsdata_hourly", 3600, "0.75", tags, from, to);
}

qint64 serverNow(const testdb::ScratchDb& db)
{
    // now() is floored to whole epoch seconds. stoll throws if the scalar is not numeric.
    return std::stoll(db.scalar("SELECT floor(EXTRACT(EPOCH FROM now()))::bigint"));
}

void showTags(const std::vector<qint64>& tags)
{
    // All MAXLINE rows are written. Rows past the given tags get DBID -1, so tags left from an
    // earlier test do not stay shown.
    for (int i = 0; i < MAXLINE; ++i)
        table_data_global.tableData[i].DBID =
            i < static_cast<int>(tags.size()) ? static_cast<int>(tags[i]) : -1;
}

void setHistoryWindow(qint64 end, qint64 duration)
{
    TimeInfo& info = table_data_global.timeInfo;
    info.running_mode = HISTORY_MODE;
    info.endtime = end;
    info.duration_sec = duration;
}

void setRuntimeWindow(qint64 duration, int fresh_rate)
{
    TimeInfo& info = table_data_global.timeInfo;
    info.running_mode = RUNTIME_MODE;
    // Runtime mode has no fixed end, so endtime is set to -1.
    info.endtime = -1;
    info.duration_sec = duration;
    info.fresh_rate = fresh_rate;
}

acquisition::TimerServices countingServices(std::shared_ptr<Counters> counters)
{
    // The original functions are captured by value, so each wrapper counts first and then calls
    // the real one.
    auto services = acquisition::default_timer_services();
    auto open = services.open_connection;
    auto probe = services.probe;
    services.open_connection = [counters, open](const vontrel::ConnSettings& s, int timeout) {
        ++counters->connects;
        return open(s, timeout);
    };
    services.probe = [counters, probe](vontrel::Connection* conn) {
        ++counters->probes;
        return probe(conn);
    };
    return services;
}

SeriesResult freshRead(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 start,
                       qint64 end, const QString& unit)
{
    // This uses its own connection, with the settings flag true, unlike the timer's false.
    return freshRead(db.settings(true), tags, start, end, unit);
}

SeriesResult freshRead(const vontrel::ConnSettings& settings, const std::vector<qint64>& tags,
                       qint64 start, qint64 end, const QString& unit)
{
    auto conn = vontrel::get_conn(settings);
    // "sec" reads raw rows. Any other unit that is not the minute unit reads the hour table.
    if (unit == acquisition::kUnitSec)
        return fetch_tsdata_aligned_arrays(*conn, tags, ts_to_aware(start), ts_to_aware(end));
    const QString table = unit == acquisition::kUnitMin ? acquisition::kMinuteTable
                                                        : acquisition::kHourTable;
    return fetch_aggregated_tsdata_aligned_arrays(*conn, table, acquisition::kAggregateValueColumn,
                                                  tags, ts_to_aware(start), ts_to_aware(end));
}

// The flag is false, so the LOCK opens a transaction that stays open. The lock holds until
// release() rolls that transaction back.
TableLock::TableLock(const testdb::ScratchDb& db) : conn_(vontrel::get_conn(db.settings(false)))
{
    conn_->execute("LOCK TABLE public.tsdata IN ACCESS EXCLUSIVE MODE");
}

// Rolling back ends the transaction and with it the table lock, letting the blocked query go on.
void TableLock::release() { conn_->rollback(); }

bool backendWaitsForLock(const testdb::ScratchDb& db, int pid)
{
    // The count comes back as text, so exactly "1" means that backend is now waiting on a lock.
    return db.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid) +
                     " AND wait_event_type = 'Lock'") == "1";
}

}  // namespace acqtest
