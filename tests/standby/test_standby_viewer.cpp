// The display-data timer on the hot standby while the demo feeder writes to the sandbox: the
// live window follows the standby's clock, and a standby restart costs one reconnect.

#include "standby_support.h"
#include "timer_test_support.h"

#include "acquisition/acquisition_constants.h"
#include "acquisition/disp_data_timer.h"
#include "log_capture.h"
#include "shared/shared_state.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

using namespace acquisition;
using namespace acqtest;
using namespace standbytest;

namespace {

bool sameCell(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

class StandbyViewer : public StandbyTest {
protected:
    // On the standby the test reads, which a test may set up after the shared one.
    void startTimer()
    {
        replayedAtStart = fedUntil(db);
        waitForReplay();
        TSDBConn::tsdb_cfg = standby(false);
        timer = std::make_unique<DispDataTimer>(countingServices(counters));
        showTags(kTags);
        setRuntimeWindow(60, 1);
        QObject::connect(timer.get(), &DispDataTimer::graph_data_ready_signal,
                         [this] { newest.push_back(graph_data_global.time_array.back()); });
    }

    void TearDown() override
    {
        if (timer)
            timer->cleanup();
    }

    void stopAndSettle()
    {
        timer->set_history_mode();
        ASSERT_TRUE(pumpUntil([this] { return !timer->query_in_flight(); }));
    }

    // The held window against a fresh read on the standby once it has the newest held second.
    // What the standby had when the timer started is held exactly. A later second may be held
    // as a gap when the standby had not replayed it before the re-read overlap passed it, but
    // a held value is never another value than the fresh one. gapSeconds counts those gaps.
    void expectHeldAsOnStandby()
    {
        const std::vector<qint64> times = graph_data_global.time_array;
        const FloatMatrix held = graph_data_global.data_array;
        ASSERT_FALSE(times.empty());
        ASSERT_TRUE(pumpUntil([&] { return fedUntil(db) >= times.back(); }));
        waitForReplay();
        const SeriesResult fresh =
            freshRead(standby(false), kTags, times.front(), times.back(), kUnitSec);
        ASSERT_EQ(fresh.times, times);
        ASSERT_EQ(fresh.values.cols(), held.cols());
        gapSeconds = 0;
        for (std::size_t r = 0; r < times.size(); ++r) {
            bool gap = false;
            for (std::size_t c = 0; c < held.cols(); ++c) {
                const float h = held.at(r, c), f = fresh.values.at(r, c);
                if (times[r] <= replayedAtStart || !std::isnan(h)) {
                    ASSERT_TRUE(sameCell(h, f)) << "second " << times[r] << ", tag " << kTags[c]
                                                << ": held " << h << ", fresh " << f;
                }
                gap = gap || (std::isnan(h) && !std::isnan(f));
            }
            gapSeconds += gap ? 1 : 0;
        }
    }

    // First column of the first row of `sql` on the standby the test reads, in `dbname`.
    std::string onReplica(const std::string& sql, const QString& dbname) const
    {
        vontrel::ConnSettings settings = standby(true);
        settings.dbname = dbname;
        const vontrel::Result res = vontrel::get_conn(settings)->execute(sql);
        return res.raw(0, 0);
    }

    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
    std::unique_ptr<DispDataTimer> timer;
    std::vector<qint64> newest;  // newest held second at each publication
    qint64 replayedAtStart = 0;  // newest fed second the standby had when the timer started
    int gapSeconds = 0;
};

TEST_F(StandbyViewer, LiveSecondWindowAdvancesWithTheStandbyClock)
{
    startTimer();
    LogCapture log;
    timer->set_runtime_mode();
    ASSERT_TRUE(pumpUntil([this] { return newest.size() >= 5; }));
    stopAndSettle();

    EXPECT_GE(newest.back() - newest.front(), 3) << "the window did not move";
    EXPECT_EQ(graph_data_global.sample_unit, kUnitSec);
    EXPECT_EQ(timer->tsdb_conn->transactionStatus(), PQTRANS_IDLE);
    expectHeldAsOnStandby();
    std::cout << gapSeconds << " of " << graph_data_global.time_array.size()
              << " held seconds were a gap the standby had not replayed in time\n";
    EXPECT_EQ(log.count("Failed to get server time"), 0);
    EXPECT_EQ(log.count("Error"), 0);
    EXPECT_EQ(counters->connects, 1);
}

// Replay held back: the live window goes on with the standby's clock and shows what the standby
// has not replayed as a gap; a short gap fills in once replay goes on. On a standby of its own,
// so the pause holds up no other test.
TEST_F(StandbyViewer, LaggingReplayShowsAShortGapThatFillsIn)
{
    const OwnStandby own;
    replica = own.server();
    startTimer();
    LogCapture log;
    timer->set_runtime_mode();
    ASSERT_TRUE(pumpUntil([this] { return newest.size() >= 2; }));

    const QString maintenance = QStringLiteral("postgres");
    onReplica("SELECT pg_wal_replay_pause()", maintenance);
    ASSERT_TRUE(pumpUntil(
        [&] { return onReplica("SELECT pg_get_wal_replay_pause_state()", maintenance) == "paused"; }));
    const qint64 replayed = std::stoll(
        onReplica("SELECT fed_until FROM demo.feed_state", QString::fromStdString(db.name())));
    ASSERT_TRUE(pumpUntil([&] { return newest.back() >= replayed + 2; }));

    std::vector<qint64> gap;
    const std::vector<qint64>& times = graph_data_global.time_array;
    for (std::size_t r = 0; r < times.size(); ++r) {
        if (times[r] <= replayed)
            continue;
        gap.push_back(times[r]);
        for (std::size_t c = 0; c < kTags.size(); ++c)
            EXPECT_TRUE(std::isnan(graph_data_global.data_array.at(r, c))) << times[r];
    }
    EXPECT_GE(gap.size(), 2u);

    onReplica("SELECT pg_wal_replay_resume()", maintenance);
    const std::size_t resumedAt = newest.size();
    ASSERT_TRUE(pumpUntil([&] { return newest.size() >= resumedAt + kRightOverlapRows + 1; }));
    stopAndSettle();

    expectHeldAsOnStandby();
    for (const qint64 second : gap) {
        const auto row = std::find(times.begin(), times.end(), second);
        ASSERT_NE(row, times.end());
        const float* values =
            graph_data_global.data_array.rowPtr(static_cast<std::size_t>(row - times.begin()));
        EXPECT_TRUE(std::any_of(values, values + kTags.size(), [](float v) { return !std::isnan(v); }))
            << "second " << second << " was not filled in";
    }
    EXPECT_EQ(log.count("Error"), 0);
    std::cout << "replay paused: " << gap.size() << " newest seconds shown as a gap, filled in "
              << "after replay resumed\n";
}

// On a standby of its own, so the restart leaves the other tests' reads alone.
TEST_F(StandbyViewer, RestartedStandbyCostsOneReconnect)
{
    const OwnStandby own;
    replica = own.server();
    startTimer();
    timer->set_runtime_mode();
    ASSERT_TRUE(pumpUntil([this] { return newest.size() >= 2; }));
    const auto oldConn = timer->tsdb_conn;

    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> restarted{false};
    std::atomic<bool> restartFailed{false};
    std::thread restarter([&] {
        try {
            own.restart();
        } catch (...) {
            restartFailed = true;
        }
        restarted = true;
    });
    const bool restartEnded = pumpUntil([&] { return restarted.load(); }, 120000);
    restarter.join();
    ASSERT_TRUE(restartEnded);
    ASSERT_FALSE(restartFailed);
    const qint64 restartMs = clock.elapsed();
    const std::size_t before = newest.size();
    ASSERT_TRUE(pumpUntil([&] { return newest.size() > before && timer->tsdb_conn != oldConn; }, 120000));
    const qint64 recoveredMs = clock.elapsed();
    // A restarted standby takes connections before it has streamed what it missed while down,
    // so what the timer reads first may stay a gap.
    ASSERT_TRUE(pumpUntil([&] { return newest.size() >= before + kRightOverlapRows + 2; }));
    stopAndSettle();

    EXPECT_TRUE(oldConn->closed());
    EXPECT_GE(timer->data_error_count, 1);
    EXPECT_EQ(log.count("Attempting to reconnect to database..."), 1);
    EXPECT_GE(log.count("Reconnected to database successfully.") +
                  log.count("DispDataTimer connection lost, trying to reconnect..."),
              1);
    EXPECT_GE(counters->connects, 2);
    expectHeldAsOnStandby();
    std::cout << "standby restart took " << restartMs << " ms; the timer published fresh data "
              << recoveredMs - restartMs << " ms after the standby accepted connections again ("
              << recoveredMs << " ms after the restart began); " << gapSeconds
              << " held seconds were a gap the standby had not replayed in time\n";
}

}  // namespace
