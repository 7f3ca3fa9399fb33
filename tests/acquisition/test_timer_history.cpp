// History mode against the sandbox: incremental reads equal full reads, and results that arrive
// after the request changed.

#include "acquisition/acquisition_constants.h"
#include "log_capture.h"
#include "timer_db_fixture.h"

#include <QSignalSpy>

using namespace acquisition;
using namespace acqtest;

namespace {

constexpr qint64 kBase = 1699999200;  // an hour boundary

class TimerHistory : public TimerDb {
protected:
    // The strategy the next refresh will choose.
    static QString nextStrategy(DispDataTimer& timer)
    {
        timer.change_reader();
        const auto [start, end] = timer._get_time_range();
        return timer._need_reload_all(start, end);
    }
};

TEST_F(TimerHistory, IncrementalReadsEqualFullReads)
{
    insertRaw(db, {1, 2}, kBase - 2000, kBase + 2000);
    // A gap of tag 2 that must stay NaN through every merge.
    db.exec("DELETE FROM public.tsdata WHERE tag_id = 2 AND time_stamp BETWEEN to_timestamp(" +
            std::to_string(kBase - 450) + ") AND to_timestamp(" + std::to_string(kBase - 350) + ")");
    auto timer = makeTimer();
    showTags({2, 1});
    QSignalSpy published(timer.get(), &DispDataTimer::graph_data_ready_signal);

    struct Step {
        qint64 end;
        qint64 duration;
        QString strategy;
    };
    const Step steps[] = {{kBase, 600, kReloadAll},
                          {kBase - 100, 300, kSubset},
                          {kBase - 200, 500, kLeftExtend},
                          {kBase + 100, 400, kRightExtend},
                          {kBase + 50, 300, kSubset},
                          {kBase + 1500, 400, kReloadAll}};
    for (const Step& s : steps) {
        setHistoryWindow(s.end, s.duration);
        EXPECT_EQ(nextStrategy(*timer), s.strategy) << s.end;
        const int before = published.count();
        timer->read_history_data();
        ASSERT_TRUE(settle(*timer));
        EXPECT_EQ(published.count(), before + 1);
        expectHeld({1, 2}, s.end - s.duration, s.end, kUnitSec);
        EXPECT_EQ(graph_data_global.address, (std::map<int, int>{{1, 0}, {2, 1}}));
        // Only a right extension counts as new data and shows current values.
        const double current = table_data_global.tableData[1].Current;
        if (s.strategy == kRightExtend)
            EXPECT_EQ(current, rawValue(1, s.end));
        else
            EXPECT_TRUE(std::isnan(current));
    }
}

// The pool is idle before the queued result is handled; a tick in that gap starts nothing.
TEST_F(TimerHistory, NoSecondQueryWhileAResultIsOnItsWay)
{
    insertRaw(db, {1}, kBase - 1000, kBase + 1000);
    auto timer = makeTimer();
    showTags({1});
    setHistoryWindow(kBase, 300);
    timer->read_history_data();
    ASSERT_TRUE(settle(*timer));

    QSignalSpy published(timer.get(), &DispDataTimer::graph_data_ready_signal);
    setHistoryWindow(kBase + 60, 300);  // a right extension
    timer->read_history_data();
    timer->thread_pool.waitForDone();
    ASSERT_TRUE(timer->query_in_flight());
    timer->start_worker_thread();  // as a timer tick would
    EXPECT_EQ(timer->thread_pool.activeThreadCount(), 0);
    ASSERT_TRUE(settle(*timer));
    pumpFor(100);
    EXPECT_EQ(published.count(), 1);
    expectHeld({1}, kBase - 240, kBase + 60, kUnitSec);
}

// A window asked for while a query runs is read once that query's result is in.
TEST_F(TimerHistory, HistoryRequestDuringAQueryIsReadAfterwards)
{
    insertRaw(db, {1}, kBase - 3000, kBase + 1000);
    auto timer = makeTimer();
    showTags({1});
    const int pid = backendPid(*timer);
    TableLock lock(db);
    setHistoryWindow(kBase, 300);
    timer->read_history_data();
    ASSERT_TRUE(pumpUntil([&] { return backendWaitsForLock(db, pid); }));

    setHistoryWindow(kBase - 2000, 600);
    timer->read_history_data();
    lock.release();
    ASSERT_TRUE(pumpUntil([&] {
        return !timer->query_in_flight() && !graph_data_global.time_array.empty() &&
               graph_data_global.time_array.back() == kBase - 2000;
    }));
    expectHeld({1}, kBase - 2600, kBase - 2000, kUnitSec);
}

struct ChangeCase {
    const char* name;
    std::vector<qint64> newTags;
    qint64 newDuration;
    QString newUnit;
};

class ChangeInFlight : public TimerHistory, public ::testing::WithParamInterface<ChangeCase> {};

// A query held up by a table lock while the tags or the sample unit change: only data of the
// new request are ever published.
TEST_P(ChangeInFlight, PublishesOnlyTheNewRequest)
{
    const ChangeCase& c = GetParam();
    insertRaw(db, {1, 2, 3, 4}, kBase - 4000, kBase + 100);
    insertMinutely(db, {1, 2, 3, 4}, kBase - 2 * 86400, kBase + 3600);
    auto timer = makeTimer();
    showTags({1, 2});
    setHistoryWindow(kBase, 3600);
    const int pid = backendPid(*timer);

    int publications = 0;
    QObject::connect(timer.get(), &DispDataTimer::graph_data_ready_signal, [&] {
        ++publications;
        std::vector<qint64> shown;
        for (const auto& entry : graph_data_global.address)
            shown.push_back(entry.first);
        EXPECT_EQ(shown, c.newTags);
        EXPECT_EQ(graph_data_global.sample_unit, c.newUnit);
    });
    LogCapture log;
    {
        TableLock lock(db);
        timer->read_history_data();
        ASSERT_TRUE(pumpUntil([&] { return backendWaitsForLock(db, pid); }));
        showTags(c.newTags);
        table_data_global.timeInfo.duration_sec = c.newDuration;
        timer->edit_addr_tags();
        lock.release();
        ASSERT_TRUE(pumpUntil([&] { return publications > 0 && !timer->query_in_flight(); }));
    }
    pumpFor(100);
    EXPECT_EQ(log.count("Tags changed while query was in flight, discarding stale data and "
                        "re-dispatching reload_all"),
              1);
    expectHeld(c.newTags, kBase - c.newDuration, kBase, c.newUnit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeInFlight,
    ::testing::Values(ChangeCase{"other_tags", {3, 4}, 3600, kUnitSec},
                      ChangeCase{"one_tag_less", {1}, 3600, kUnitSec},
                      ChangeCase{"minute_unit", {1, 2}, 86400, kUnitMin}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
