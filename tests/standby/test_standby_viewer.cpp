// The display-data timer on the hot standby while the demo feeder writes to the sandbox: the
// live window follows the standby's clock, and a standby restart costs one reconnect.

#include "standby_support.h"
#include "timer_test_support.h"

#include "acquisition/acquisition_constants.h"
#include "acquisition/disp_data_timer.h"
#include "log_capture.h"
#include "shared/shared_state.h"

#include <QElapsedTimer>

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
    // Rows older than the re-read overlap are final; the newest may still lack what had not
    // been replayed when they were read: a short gap, never another value.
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
        const std::size_t settled = times.size() - std::min<std::size_t>(times.size(), kRightOverlapRows);
        for (std::size_t r = 0; r < times.size(); ++r) {
            for (std::size_t c = 0; c < held.cols(); ++c) {
                if (r < settled || !std::isnan(held.at(r, c))) {
                    ASSERT_TRUE(sameCell(held.at(r, c), fresh.values.at(r, c)))
                        << "second " << times[r] << ", tag " << kTags[c];
                }
            }
        }
    }

    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
    std::unique_ptr<DispDataTimer> timer;
    std::vector<qint64> newest;  // newest held second at each publication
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
    EXPECT_EQ(log.count("Failed to get server time"), 0);
    EXPECT_EQ(log.count("Error"), 0);
    EXPECT_EQ(counters->connects, 1);
}

// On a standby of its own, so the restart leaves the other tests' reads alone.
TEST_F(StandbyViewer, RestartedStandbyCostsOneReconnect)
{
    const OwnStandby own;
    replica = own.server();
    waitForReplay();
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
    ASSERT_TRUE(pumpUntil([&] { return newest.size() >= before + 3; }));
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
              << recoveredMs << " ms after the restart began)\n";
}

}  // namespace
