// The display-data timer without a database: parameters, modes, publication, stale results,
// merges as the timer applies them, and error counting while no connection can be made.

#include "acquisition/acquisition_constants.h"
#include "acquisition/disp_data_timer.h"
#include "log_capture.h"
#include "shared/shared_state.h"
#include "timer_test_support.h"
#include "vontrel/db_error.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using namespace acquisition;
using namespace acqtest;

namespace {

// Tests the display-data timer with injected services that never yield a connection: `Offline`
// counts connect and probe calls and pins the wall clock, so the timer always falls back to local
// time and any step needing the database only tries to reconnect. `TimerOffline` resets the shared
// records before each test. Its helper `hold` fills `graph_data_global` as a publication would,
// and `refresh` runs the reload decision and its handling without the connection check. Tests call
// the timer's underscored members directly and check the shared records and the emitted signals.
constexpr double kWallClock = 5000.9;

struct Offline {
    // The lambdas capture their own copy of this pointer, so the counts the test reads are the
    // ones the timer's services bump.
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
    // Read through `this` on every connect, so it must be set before the call it is meant to
    // affect.
    bool connectThrows = false;

    TimerServices services()
    {
        TimerServices s;
        // The timeout must be 30. An empty `ConnectionPtr` is returned, so the timer never holds a
        // connection.
        s.open_connection = [this, c = counters](const vontrel::ConnSettings&, int timeout) {
            EXPECT_EQ(timeout, 30);
            ++c->connects;
            if (connectThrows)
                throw vontrel::DbError("connection refused");
            return vontrel::ConnectionPtr();
        };
        // Always reports the connection as alive, but with no connection it is never called, as
        // the error test shows with zero probes.
        s.probe = [c = counters](vontrel::Connection*) {
            ++c->probes;
            return true;
        };
        // The fraction shows truncation: with a 300 s window the local-clock fallback gives the
        // range 4700 to 5000, not 5001.
        s.wall_clock = [] { return kWallClock; };
        return s;
    }
};

// Inclusive on both ends: stamps(105, 112) has 8 entries. It is empty when first > last.
std::vector<qint64> stamps(qint64 first, qint64 last)
{
    std::vector<qint64> out;
    for (qint64 t = first; t <= last; ++t)
        out.push_back(t);
    return out;
}

// Cell (r, c) holds r * 10 + c + offset, so a value tells its position: 51.0 is row 5, column 1.
FloatMatrix ramp(std::size_t rows, std::size_t cols, float offset = 0)
{
    FloatMatrix m(rows, cols);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            m.at(r, c) = static_cast<float>(r * 10 + c) + offset;
    return m;
}

class TimerOffline : public ::testing::Test {
protected:
    // The timer reads and writes the global records, so each test must start from their defaults.
    void SetUp() override { reset_shared_state_for_tests(); }
    void TearDown() override
    {
        // Let a task dispatched by a test end before the timer goes.
        pumpFor(50);
    }

    // Held data as a publication for `tags` would leave them.
    void hold(DispDataTimer& timer, const std::vector<qint64>& tags, qint64 first, qint64 last)
    {
        // `change_reader` takes the timer's address from the tags just shown. The columns below
        // follow `tags` in the given order, which matches the timer's sorted address because every
        // caller passes sorted tags.
        showTags(tags);
        timer.change_reader();
        graph_data_global.time_array = stamps(first, last);
        graph_data_global.data_array = ramp(static_cast<std::size_t>(last - first + 1), tags.size());
        std::map<int, int> address;
        for (std::size_t i = 0; i < tags.size(); ++i)
            address[static_cast<int>(tags[i])] = static_cast<int>(i);
        graph_data_global.address = address;
        // The unit is copied from the timer, so the stale check sees no unit change.
        graph_data_global.sample_unit = timer.sample_unit;
    }

    // One refresh past the connection check, which needs a database.
    static void refresh(DispDataTimer& timer)
    {
        // `_need_reload_all` picks the strategy name for this range and `_handle_reload_type` acts
        // on it.
        const auto [start, end] = timer._get_time_range();
        timer._handle_reload_type(timer._need_reload_all(start, end), start, end);
    }

    Offline offline;
};

TEST_F(TimerOffline, ConstructsWithoutConnection)
{
    // Whether the connect returns nothing or throws, construction leaves no connection and logs
    // nothing. Each construction connects once, hence 2.
    for (bool throws : {false, true}) {
        LogCapture log;
        offline.connectThrows = throws;
        DispDataTimer timer(offline.services());
        EXPECT_FALSE(timer.tsdb_conn);
        EXPECT_TRUE(log.lines().empty());
        // One worker thread, so at most one query runs at a time.
        EXPECT_EQ(timer.thread_pool.maxThreadCount(), 1);
        EXPECT_FALSE(timer.timer->isActive());
        EXPECT_TRUE(timer.address.empty());
        EXPECT_EQ(timer.duration_sec, 10);
        EXPECT_EQ(timer.end_timestamp, -1);
        EXPECT_EQ(timer.fresh_rate, 1);
        EXPECT_EQ(timer.sample_unit, kUnitSec);
        EXPECT_EQ(timer.data_error_count, 0);
        EXPECT_FALSE(timer._pending_dispatch_addrs);
        EXPECT_FALSE(timer._dispatch_stale());
    }
    EXPECT_EQ(offline.counters->connects, 2);
}

TEST_F(TimerOffline, CleanupWithoutConnectionCompletes)
{
    DispDataTimer timer(offline.services());
    setRuntimeWindow(300);
    timer.set_runtime_mode();
    timer.cleanup();
    EXPECT_FALSE(timer.timer->isActive());
    EXPECT_FALSE(timer.tsdb_conn);
}

TEST_F(TimerOffline, ReadsTheParametersFromTheSharedRecords)
{
    DispDataTimer timer(offline.services());
    // From {9, 4, 9, -1, 0} the address becomes {0, 4, 9}: sorted, the duplicate 9 and the -1
    // dropped, 0 kept.
    showTags({9, 4, 9, -1, 0});
    TimeInfo& info = table_data_global.timeInfo;
    info.duration_sec = 86400;
    info.fresh_rate = 5;
    info.running_mode = HISTORY_MODE;
    info.endtime = 1400;
    timer.change_reader();
    EXPECT_EQ(timer.address, (std::vector<qint64>{0, 4, 9}));
    EXPECT_EQ(timer.duration_sec, 86400);
    // A 86400 s window is read in minutes, while the 10 s default uses seconds.
    EXPECT_EQ(timer.sample_unit, kUnitMin);
    EXPECT_EQ(timer.fresh_rate, 5);
    EXPECT_EQ(timer.end_timestamp, 1400);

    info.running_mode = 3;  // neither mode: the window end stays
    info.endtime = 2000;
    timer.change_reader();
    EXPECT_EQ(timer.end_timestamp, 1400);
    timer.edit_addr_tags();  // does nothing either
    EXPECT_FALSE(timer.timer->isActive());

    // Runtime mode resets the fixed end to -1, so the window follows the clock.
    info.running_mode = RUNTIME_MODE;
    timer.change_reader();
    EXPECT_EQ(timer.end_timestamp, -1);
}

TEST_F(TimerOffline, RuntimeModeRunsTheTimerEvenWithoutTags)
{
    DispDataTimer timer(offline.services());
    setRuntimeWindow(300, 3);
    timer.set_runtime_mode();
    EXPECT_TRUE(timer.timer->isActive());
    // The interval is `fresh_rate` in milliseconds: 3 s gives 3000.
    EXPECT_EQ(timer.timer->interval(), 3000);
    EXPECT_FALSE(timer.query_in_flight());
    EXPECT_EQ(offline.counters->connects, 1);  // no tags: no refresh, no connect

    timer.set_history_mode();
    EXPECT_FALSE(timer.timer->isActive());
    EXPECT_EQ(timer.end_timestamp, -1);

    table_data_global.timeInfo.running_mode = RUNTIME_MODE;
    timer.edit_addr_tags();
    EXPECT_TRUE(timer.timer->isActive());
    table_data_global.timeInfo.running_mode = HISTORY_MODE;
    timer.edit_addr_tags();
    EXPECT_FALSE(timer.timer->isActive());
}

TEST_F(TimerOffline, RefreshWithoutConnectionTriesToConnectOnce)
{
    DispDataTimer timer(offline.services());
    showTags({1});
    setHistoryWindow(1400, 300);
    LogCapture log;
    timer.read_history_data();
    // Without a connection, a refresh logs one warning and tries to connect: one connect at
    // construction plus this one makes 2. No query is dispatched.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "DispDataTimer connection lost, trying to reconnect..."}));
    EXPECT_EQ(log.records()[0].first, spdlog::level::warn);
    EXPECT_EQ(offline.counters->connects, 2);
    EXPECT_FALSE(timer.query_in_flight());
}

TEST_F(TimerOffline, WindowEndsAtTheFixedEndOrTheLocalClock)
{
    DispDataTimer timer(offline.services());
    timer.duration_sec = 300;
    timer.end_timestamp = 1400;
    {
        LogCapture log;
        // With a fixed end the range is (end - duration, end), here (1400 - 300, 1400), and the
        // server clock is not asked.
        EXPECT_EQ(timer._get_time_range(), (std::pair<qint64, qint64>(1100, 1400)));
        EXPECT_TRUE(log.lines().empty());  // no server time asked for
    }
    timer.end_timestamp = -1;
    LogCapture log;
    // With end -1 the server time cannot be read, so the local clock 5000.9 gives the end 5000 and
    // the start 4700.
    EXPECT_EQ(timer._get_time_range(), (std::pair<qint64, qint64>(4700, 5000)));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Failed to get server time, fallback to local time"}));
}

TEST_F(TimerOffline, UnknownStrategyIsLogged)
{
    DispDataTimer timer(offline.services());
    QSignalSpy published(&timer, &DispDataTimer::graph_data_ready_signal);
    LogCapture log;
    // An unrecognised strategy name is logged as an error with the name; nothing is published and
    // nothing is dispatched.
    timer._handle_reload_type(QStringLiteral("sideways"), 0, 10);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].first, spdlog::level::err);
    EXPECT_EQ(log.records()[0].second, "Invalid data state: sideways");
    EXPECT_EQ(published.count(), 0);
    EXPECT_FALSE(timer.query_in_flight());
}

TEST_F(TimerOffline, LivePublicationSetsCurrentValuesAndMovesTheWindow)
{
    DispDataTimer timer(offline.services());
    showTags({7, 3});
    // Rows showing the same tag get the same current value. `showTags` put tag 7 in row 0 and tag
    // 3 in row 1.
    table_data_global.tableData[5].DBID = 7;  // the same tag in a second row
    setRuntimeWindow(300);
    timer.change_reader();  // address {3, 7}

    std::vector<std::string> order;
    QObject::connect(&timer, &DispDataTimer::graph_data_ready_signal,
                     [&] { order.push_back("graph"); });
    QObject::connect(&timer, &DispDataTimer::current_data_ready_signal,
                     [&] { order.push_back("current"); });

    FloatMatrix values(3, 2);
    values.at(0, 0) = 1.5f;  // tag 3: only an early value
    values.at(2, 1) = 8.0f;  // tag 7: newest value
    // Marks the result as live. The publication clears the flag, so only this one publication
    // shows current values.
    timer._current_live = true;
    timer._reload_all_data({100, 101, 102}, values);

    // The graph signal comes before the current-values signal.
    EXPECT_EQ(order, (std::vector<std::string>{"graph", "current"}));
    EXPECT_EQ(graph_data_global.address, (std::map<int, int>{{3, 0}, {7, 1}}));
    EXPECT_EQ(graph_data_global.time_array, (std::vector<qint64>{100, 101, 102}));
    EXPECT_EQ(graph_data_global.data_array, values);
    EXPECT_EQ(graph_data_global.sample_unit, kUnitSec);
    EXPECT_EQ(graph_data_global.fresh_time, kWallClock);
    // A live runtime result moves both the window end and the current time to the last stamp, 102.
    EXPECT_EQ(table_data_global.timeInfo.endtime, 102);
    EXPECT_EQ(table_data_global.timeInfo.currenttime, 102);
    // Each tag's current value is the newest value present in its column. Tag 7's is row 2 (8.0);
    // tag 3 has only row 0, so 1.5.
    EXPECT_EQ(table_data_global.tableData[0].Current, 8.0);
    EXPECT_EQ(table_data_global.tableData[1].Current, 1.5);
    EXPECT_EQ(table_data_global.tableData[5].Current, 8.0);
    EXPECT_TRUE(std::isnan(table_data_global.tableData[2].Current));
    EXPECT_FALSE(timer._current_live);

    // Any other publication shows no current values and leaves the current time.
    timer._reload_all_data({200, 201}, FloatMatrix(2, 2, 4.0f));
    EXPECT_EQ(table_data_global.timeInfo.endtime, 201);
    EXPECT_EQ(table_data_global.timeInfo.currenttime, 102);
    EXPECT_TRUE(std::isnan(table_data_global.tableData[0].Current));
}

TEST_F(TimerOffline, EmptyResultKeepsTheWindowEnd)
{
    DispDataTimer timer(offline.services());
    showTags({1});
    setRuntimeWindow(300);
    timer.change_reader();
    table_data_global.timeInfo.endtime = 777;
    table_data_global.tableData[0].Current = 5.0;
    QSignalSpy published(&timer, &DispDataTimer::current_data_ready_signal);
    timer._current_live = true;
    // An empty result still emits the current signal and clears the current values, but the window
    // end keeps 777.
    timer._reload_all_data({}, FloatMatrix());
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(table_data_global.timeInfo.endtime, 777);
    EXPECT_TRUE(std::isnan(table_data_global.tableData[0].Current));
    EXPECT_TRUE(graph_data_global.get_data(1).empty());
}

TEST_F(TimerOffline, HistoryPublicationKeepsTheWindowEnd)
{
    DispDataTimer timer(offline.services());
    showTags({1});
    setHistoryWindow(1400, 300);
    timer.change_reader();
    // In history mode the requested end 1400 stays, not the last stamp 101.
    timer._reload_all_data({100, 101}, FloatMatrix(2, 1, 1.0f));
    EXPECT_EQ(table_data_global.timeInfo.endtime, 1400);
}

TEST_F(TimerOffline, SubsetCutsOutWithoutQuery)
{
    DispDataTimer timer(offline.services());
    // The window [105, 112] lies inside the held [100, 120], so a subset is cut from held rows 5
    // to 12 without a query. `_pending_dispatch_addrs` still records the tags, for the stale
    // check.
    setHistoryWindow(112, 7);
    hold(timer, {1, 2}, 100, 120);
    QSignalSpy graph(&timer, &DispDataTimer::graph_data_ready_signal);
    QSignalSpy current(&timer, &DispDataTimer::current_data_ready_signal);
    refresh(timer);
    EXPECT_FALSE(timer.query_in_flight());
    EXPECT_EQ(graph_data_global.time_array, stamps(105, 112));
    EXPECT_EQ(graph_data_global.data_array.rows(), 8u);
    EXPECT_EQ(graph_data_global.data_array.at(0, 1), 51.0f);  // held row 5, column 1
    EXPECT_EQ(graph.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(timer._pending_dispatch_addrs, (std::vector<qint64>{1, 2}));
}

struct MismatchCase {
    const char* name;
    bool right;
    const char* warning;
};

class ColumnMismatch : public TimerOffline, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(ColumnMismatch, FallsBackToTheQueriedRowsAlone)
{
    const MismatchCase& c = GetParam();
    DispDataTimer timer(offline.services());
    setHistoryWindow(130, 25);
    // Held data have three columns but the extension result below has two. The mismatch makes the
    // merge use the queried rows alone, with a warning naming the old and new counts, and publish
    // once.
    hold(timer, {1, 2, 3}, 100, 120);
    // These bounds stand in for the window the extension was dispatched for.
    timer._extend_start = 105;
    timer._extend_end = 130;
    QSignalSpy published(&timer, &DispDataTimer::graph_data_ready_signal);
    LogCapture log;
    const auto queried = stamps(116, 130);
    const FloatMatrix values = ramp(queried.size(), 2, 0.5f);
    if (c.right)
        timer._on_append_right(queried, values);
    else
        timer._on_append_left(queried, values);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].first, spdlog::level::warn);
    EXPECT_EQ(log.records()[0].second, c.warning);
    EXPECT_EQ(graph_data_global.time_array, queried);
    EXPECT_EQ(graph_data_global.data_array, values);
    EXPECT_EQ(published.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnMismatch,
    ::testing::Values(
        MismatchCase{"right", true,
                     "Column mismatch in _append_right: old=3, new=2, fallback to reload_all"},
        MismatchCase{"left", false,
                     "Column mismatch in _append_left: old=3, new=2, fallback to reload_all"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerOffline, ExtensionResultsMergeAtTheRequestedWindow)
{
    DispDataTimer timer(offline.services());
    setHistoryWindow(130, 25);
    hold(timer, {1, 2}, 100, 120);
    timer._extend_start = 105;
    timer._extend_end = 130;
    // The merge is cut to [105, 130]: held rows 105 to 115 come first, then queried rows from 116
    // on, replacing the held overlap 116 to 120. Index 11 is therefore the first queried row.
    timer._on_append_right(stamps(116, 130), ramp(15, 2, 0.5f));
    EXPECT_EQ(graph_data_global.time_array, stamps(105, 130));
    EXPECT_EQ(graph_data_global.data_array.at(0, 0), 50.0f);   // held row 5
    EXPECT_EQ(graph_data_global.data_array.at(11, 0), 0.5f);   // first queried row (116)

    // A left extension trims in the same way: the held 105 to 130 plus the queried 90 to 105, cut
    // to the requested end 110.
    timer._extend_start = 90;
    timer._extend_end = 110;
    timer._on_append_left(stamps(90, 105), ramp(16, 2, 0.25f));
    EXPECT_EQ(graph_data_global.time_array, stamps(90, 110));
}

TEST_F(TimerOffline, StaleTestComparesTagSetsAndSampleUnit)
{
    DispDataTimer timer(offline.services());
    setHistoryWindow(112, 7);
    hold(timer, {3, 5}, 100, 120);
    refresh(timer);  // a subset dispatch for [3, 5]
    ASSERT_EQ(timer._pending_dispatch_addrs, (std::vector<qint64>{3, 5}));

    // The tag sets are compared regardless of order; a different member (6) or a different unit
    // makes the dispatch stale.
    timer.address = {5, 3};
    EXPECT_FALSE(timer._dispatch_stale());
    timer.address = {3, 6};
    EXPECT_TRUE(timer._dispatch_stale());
    timer.address = {3, 5};
    timer.sample_unit = kUnitMin;
    EXPECT_TRUE(timer._dispatch_stale());
}

TEST_F(TimerOffline, StaleResultIsDroppedAndAFullReloadDispatched)
{
    // The tags change both to another set and to none; in both cases the result in flight is
    // stale.
    for (const std::vector<qint64>& now : {std::vector<qint64>{3, 6}, std::vector<qint64>{}}) {
        reset_shared_state_for_tests();
        DispDataTimer timer(offline.services());
        setHistoryWindow(112, 7);
        hold(timer, {3, 5}, 100, 120);
        refresh(timer);
        const auto heldTimes = graph_data_global.time_array;
        const auto heldValues = graph_data_global.data_array;
        QSignalSpy published(&timer, &DispDataTimer::graph_data_ready_signal);
        LogCapture log;
        showTags(now);
        timer.change_reader();

        // The result belongs to the old tags: it is dropped unpublished, the held data stay, and a
        // full reload is dispatched for the current tags, even when there are none.
        timer._reload_all_data({1, 2, 3}, FloatMatrix(3, 2, 1.0f));

        EXPECT_EQ(log.count("Tags changed while query was in flight, discarding stale data and "
                            "re-dispatching reload_all"),
                  1);
        EXPECT_EQ(published.count(), 0);
        EXPECT_EQ(graph_data_global.time_array, heldTimes);
        EXPECT_EQ(graph_data_global.data_array, heldValues);
        EXPECT_TRUE(timer.query_in_flight());  // the full reload for the current tags
        EXPECT_EQ(timer._pending_dispatch_addrs, now);
        // Waits for the re-dispatched task so it ends before the timer is destroyed.
        timer.thread_pool.waitForDone();
    }
}

TEST_F(TimerOffline, ErrorsReconnectOnTheFirstAndEveryTenthWithoutConnection)
{
    DispDataTimer timer(offline.services());
    LogCapture log;
    // Reconnects are tried on errors 1 and 11, so 12 errors give two attempts. With the connect at
    // construction that makes 3 connects, and no probes since there is no connection.
    for (int i = 1; i <= 12; ++i)
        timer._handle_data_error(QStringLiteral("boom %1").arg(i));
    EXPECT_EQ(timer.data_error_count, 12);
    EXPECT_EQ(log.count("Data error detected: boom "), 12);
    EXPECT_EQ(log.count("Data error detected: boom 12"), 1);
    EXPECT_EQ(offline.counters->probes, 0);  // nothing to probe
    EXPECT_EQ(log.count("Attempting to reconnect to database..."), 2);  // errors 1 and 11
    EXPECT_EQ(offline.counters->connects, 3);
    EXPECT_EQ(log.count("Reconnected"), 0);
    EXPECT_EQ(log.count("Reconnection failed"), 0);  // an absent result says nothing more
    EXPECT_FALSE(timer.tsdb_conn);
}

TEST_F(TimerOffline, FailedReconnectIsLogged)
{
    // The `DbError` text from the failed connect is appended to the error line after the reconnect
    // attempt.
    offline.connectThrows = true;
    DispDataTimer timer(offline.services());
    LogCapture log;
    timer._handle_data_error(QStringLiteral("lost"));
    const auto records = log.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], LogCapture::Record(spdlog::level::warn, "Data error detected: lost"));
    EXPECT_EQ(records[1],
              LogCapture::Record(spdlog::level::info, "Attempting to reconnect to database..."));
    EXPECT_EQ(records[2],
              LogCapture::Record(spdlog::level::err, "Reconnection failed: connection refused"));
    EXPECT_FALSE(timer.tsdb_conn);
}

}  // namespace
