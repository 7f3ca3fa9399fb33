// Runtime mode against the sandbox with autocommit off: the window follows the server's clock,
// one tick after another, on the one-second, minute and hour grids.

#include "acquisition/acquisition_constants.h"
#include "log_capture.h"
#include "support/text_format.h"
#include "timer_db_fixture.h"

#include <QDateTime>
#include <QThread>

#include <string>
#include <vector>

using namespace acquisition;
using namespace acqtest;

namespace {

struct LiveCase {
    const char* name;
    qint64 duration;
    QString unit;
    qint64 step;
    float (*value)(qint64, qint64);
};

class LiveWindow : public TimerDb, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveWindow, FollowsTheServerClock)
{
    const LiveCase& c = GetParam();
    const qint64 now = serverNow(db);
    const qint64 from = textfmt::floorDiv(now - c.duration - 600, c.step) * c.step;
    if (c.step == 1)
        insertRaw(db, {1, 2}, from, now + 120);
    else
        insertMinutely(db, {1, 2}, from, now + 3600);

    auto timer = makeTimer();
    showTags({2, 1});
    setRuntimeWindow(c.duration, 1);

    std::vector<qint64> lastStamps;
    QObject::connect(timer.get(), &DispDataTimer::graph_data_ready_signal, [&] {
        const auto& times = graph_data_global.time_array;
        ASSERT_FALSE(times.empty());
        for (std::size_t i = 1; i < times.size(); ++i)
            ASSERT_EQ(times[i] - times[i - 1], c.step) << "publication " << lastStamps.size();
        const FloatMatrix& values = graph_data_global.data_array;
        ASSERT_EQ(values.rows(), times.size());
        for (std::size_t r = 0; r < times.size(); ++r) {
            ASSERT_EQ(values.at(r, 0), c.value(1, times[r]));
            ASSERT_EQ(values.at(r, 1), c.value(2, times[r]));
        }
        EXPECT_EQ(graph_data_global.sample_unit, c.unit);
        // The reads end their transactions, so the next tick's now() is new.
        EXPECT_EQ(timer->tsdb_conn->transactionStatus(), PQTRANS_IDLE);
        lastStamps.push_back(times.back());
    });

    LogCapture log;
    timer->set_runtime_mode();
    ASSERT_TRUE(pumpUntil([&] { return lastStamps.size() >= 4; }));
    timer->set_history_mode();
    ASSERT_TRUE(settle(*timer));

    const auto& times = graph_data_global.time_array;
    const qint64 end = *table_data_global.timeInfo.endtime;
    EXPECT_EQ(end, times.back());
    EXPECT_EQ(table_data_global.timeInfo.currenttime, times.back());
    EXPECT_EQ(table_data_global.tableData[0].Current, c.value(2, times.back()));
    EXPECT_EQ(table_data_global.tableData[1].Current, c.value(1, times.back()));
    EXPECT_GE(times.front(), end - c.duration - c.step);
    if (c.step == 1) {
        EXPECT_GE(lastStamps.back() - lastStamps.front(), 2) << "the window did not move";
    }

    // The server's clock as the timer reads it has kept up with the wall clock.
    timer->end_timestamp = -1;
    const qint64 serverEnd = timer->_get_time_range().second;
    EXPECT_GE(serverEnd, QDateTime::currentSecsSinceEpoch() - 1);
    EXPECT_LE(times.back(), serverEnd);
    EXPECT_GE(times.back(), textfmt::floorDiv(serverEnd - 10, c.step) * c.step);
    EXPECT_EQ(log.count("Failed to get server time"), 0);
    EXPECT_EQ(log.count("Error"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveWindow,
                         ::testing::Values(LiveCase{"sec", 60, kUnitSec, 1, rawValue},
                                           LiveCase{"min", 86400, kUnitMin, 60, minuteValue}),
                         [](const auto& info) { return std::string(info.param.name); });

// A one-day minute window and a 60-day hour window, ticked one refresh after another while a
// feeder rewrites the newest bucket: after the first publication each tick reads only the tail,
// the row count stays, and the held data are what a full read of the tick's window gives, its
// first bucket (the one holding the window start) included.
struct SteadyCase {
    const char* name;
    qint64 duration;
    QString unit;
    qint64 step;
    const char* table;
    void (*insert)(const testdb::ScratchDb&, const std::vector<qint64>&, qint64, qint64);
};

void PrintTo(const SteadyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SteadyLiveWindow : public TimerDb, public ::testing::WithParamInterface<SteadyCase> {
protected:
    // As an aggregating feeder does: the bucket now running gets a new average (one statement,
    // one connection: the server's clock picks the bucket).
    void feedNewestBucket(int tick) const
    {
        const SteadyCase& c = GetParam();
        const std::string table = std::string("public.") + c.table;
        db.exec("WITH b AS (SELECT to_timestamp(floor(EXTRACT(EPOCH FROM now()) / " +
                std::to_string(c.step) + ") * " + std::to_string(c.step) +
                ") AS ts), gone AS (DELETE FROM " + table +
                " USING b WHERE time_stamp = b.ts) INSERT INTO " + table +
                " (time_stamp, tag_id, first_value, avg_value, max_value, min_value) "
                "SELECT b.ts, t, 0, t * 1000 + " + std::to_string(tick) +
                " + 0.5, 0, 0 FROM b, unnest('{1,2}'::int[]) AS t");
    }
};

TEST_P(SteadyLiveWindow, EveryTickExtendsTheHeldWindowToTheRight)
{
    const SteadyCase& c = GetParam();
    constexpr int kTicks = 20;
    const std::vector<qint64> tags{1, 2};
    // The ticks come faster than the server's second: a repeated second whose window starts
    // exactly on the grid starts where the held data start, and the decision reads that window
    // in full (as it does for seconds). Start well clear of such a second: the ticks take a few
    // seconds, several more on a loaded machine.
    ASSERT_TRUE(pumpUntil([&] {
        const qint64 intoBucket = textfmt::floorMod(serverNow(db), c.step);
        return intoBucket > 0 && intoBucket < c.step - 20;
    }));
    const qint64 now = serverNow(db);
    c.insert(db, tags, textfmt::floorDiv(now - c.duration, c.step) * c.step - 10 * c.step,
             textfmt::floorDiv(now, c.step) * c.step - c.step);

    auto timer = makeTimer();
    showTags({2, 1});
    setRuntimeWindow(c.duration, 3600);  // the test makes the ticks itself
    int publications = 0;
    QObject::connect(timer.get(), &DispDataTimer::graph_data_ready_signal, [&] { ++publications; });

    LogCapture log;
    feedNewestBucket(0);
    timer->set_runtime_mode();
    ASSERT_TRUE(settle(*timer));
    ASSERT_EQ(publications, 1);
    const std::size_t rows = graph_data_global.time_array.size();
    EXPECT_EQ(rows, static_cast<std::size_t>(c.duration / c.step + 1));

    for (int tick = 1; tick <= kTicks; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        QThread::msleep(50);  // lets the server's second move now and then
        feedNewestBucket(tick);
        timer->_extend_start.reset();
        timer->start_worker_thread();
        ASSERT_TRUE(settle(*timer));
        ASSERT_EQ(publications, tick + 1);
        ASSERT_TRUE(timer->_extend_start) << "the whole window was read again";
        EXPECT_EQ(graph_data_global.time_array.size(), rows);
        expectHeld(tags, *timer->_extend_start, *timer->_extend_end, c.unit);
        EXPECT_EQ(graph_data_global.time_array.front(),
                  textfmt::floorDiv(*timer->_extend_start, c.step) * c.step);
    }
    EXPECT_EQ(log.count("Error"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteadyLiveWindow,
    ::testing::Values(
        SteadyCase{"min_one_day", 86400, kUnitMin, 60, "tsdata_minutely", insertMinutely},
        SteadyCase{"hour_sixty_days", 60 * 86400, kUnitHour, 3600, "tsdata_hourly", insertHourly}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
