// Runtime mode against the sandbox with autocommit off: the window follows the server's clock,
// one tick after another, on the one-second grid and on the minute grid.

#include "acquisition/acquisition_constants.h"
#include "log_capture.h"
#include "support/text_format.h"
#include "timer_db_fixture.h"

#include <QDateTime>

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

}  // namespace
