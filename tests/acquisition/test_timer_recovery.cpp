// Query errors against the sandbox: probing, reconnecting after a killed backend, and the
// connection's life around a running query and clean-up.

#include "acquisition/acquisition_constants.h"
#include "log_capture.h"
#include "timer_db_fixture.h"

#include <QSignalSpy>

#include <chrono>
#include <thread>

using namespace acquisition;
using namespace acqtest;

namespace {

// Every window and inserted row in this file is placed relative to this second.
constexpr qint64 kBase = 1699999200;

class TimerRecovery : public TimerDb {};

// Flow: a first read settles on the original connection, the backend is killed, and the next
// reload fails. The timer then probes once, reconnects, and reads the window again. So the single
// published result is fresh data from the second connection.
TEST_F(TimerRecovery, KilledBackendGivesOneProbeAReconnectAndFreshData)
{
    insertRaw(db, {1, 2}, kBase - 1000, kBase + 1000);
    auto timer = makeTimer();
    showTags({1, 2});
    setHistoryWindow(kBase, 300);
    timer->read_history_data();
    ASSERT_TRUE(settle(*timer));
    const auto oldConn = timer->tsdb_conn;

    // The second argument makes PostgreSQL wait up to 10000 ms for the backend to end, so the
    // following query meets a connection that is already dead.
    testdb::execAdmin("SELECT pg_terminate_backend(" + std::to_string(backendPid(*timer)) +
                      ", 10000)");
    QSignalSpy published(timer.get(), &DispDataTimer::graph_data_ready_signal);
    LogCapture log;
    setHistoryWindow(kBase + 600, 300);  // a full reload on the dead connection
    timer->read_history_data();
    // The failed read publishes nothing, so a count of one means the retry on the new connection
    // delivered, and no query is left running.
    ASSERT_TRUE(pumpUntil([&] { return published.count() == 1 && !timer->query_in_flight(); }));

    EXPECT_EQ(counters->probes, 1);
    EXPECT_EQ(counters->connects, 2);  // construction and the reconnect
    EXPECT_EQ(log.count("Error in WorkTask: "), 1);
    EXPECT_EQ(log.count("Data error detected: "), 1);
    EXPECT_EQ(log.count("Attempting to reconnect to database..."), 1);
    EXPECT_EQ(log.count("Reconnected to database successfully."), 1);
    EXPECT_EQ(timer->data_error_count, 1);
    EXPECT_TRUE(oldConn->closed());
    EXPECT_NE(timer->tsdb_conn, oldConn);
    // A window ending at kBase + 600 with a duration of 300 is [kBase + 300, kBase + 600].
    expectHeld({1, 2}, kBase + 300, kBase + 600, kUnitSec);
}

// The table is missing but the connection lives. The first error probes, errors 2 to 10 do not,
// and the 11th probes again. Each probe finds the connection alive, so no reconnect happens and
// connects stays at 1.
TEST_F(TimerRecovery, TenErrorsWithALiveConnectionProbeOnce)
{
    // Renaming the table makes every query fail while the backend stays up.
    db.exec("ALTER TABLE public.tsdata RENAME TO tsdata_elsewhere");
    auto timer = makeTimer();
    showTags({1});
    LogCapture log;
    for (int i = 1; i <= 11; ++i) {
        // Each round moves the window end by 1000 s, so every read asks for a different window.
        setHistoryWindow(kBase + i * 1000, 300);
        timer->read_history_data();
        ASSERT_TRUE(settle(*timer)) << i;
        EXPECT_EQ(timer->data_error_count, i);
        EXPECT_EQ(counters->probes, i < 11 ? 1 : 2) << "after error " << i;
    }
    EXPECT_EQ(log.count("Data error detected: "), 11);
    EXPECT_EQ(log.count("Attempting to reconnect"), 0);
    EXPECT_EQ(counters->connects, 1);
    EXPECT_TRUE(graph_data_global.time_array.empty());  // nothing published
}

// The connection is closed and replaced only once the task reading on it is done: the task's
// result is whole, and later reads use the new connection.
TEST_F(TimerRecovery, ConnectionIsNotClosedUnderARunningQuery)
{
    insertRaw(db, {1}, kBase - 1000, kBase + 1000);
    auto services = countingServices(counters);
    // The probe reports every connection as dead, which forces the close-and-reconnect path while
    // the real backend is still busy.
    services.probe = [c = counters](vontrel::Connection*) {
        ++c->probes;
        return false;  // as if the connection had died
    };
    DispDataTimer timer(services);
    showTags({1});
    setHistoryWindow(kBase, 300);
    const auto oldConn = timer.tsdb_conn;
    const int pid = backendPid(timer);

    LogCapture log;
    // A second connection holds ACCESS EXCLUSIVE on tsdata, so the timer's query blocks inside the
    // database.
    TableLock lock(db);
    timer.read_history_data();
    // Once the backend waits on the lock, the query is certainly running when the error is handled
    // below.
    ASSERT_TRUE(pumpUntil([&] { return backendWaitsForLock(db, pid); }));
    // The lock is freed from another thread after 300 ms, because this thread stays inside
    // _handle_data_error until it returns.
    std::thread releaser([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.release();
    });
    timer._handle_data_error(QStringLiteral("reported while a query runs"));
    releaser.join();

    EXPECT_TRUE(oldConn->closed());
    EXPECT_EQ(log.count("Reconnected to database successfully."), 1);
    ASSERT_TRUE(settle(timer));
    EXPECT_EQ(log.count("Error in WorkTask"), 0);
    // This is the first read's window, [kBase - 300, kBase], which came back whole despite the
    // reconnect.
    expectHeld({1}, kBase - 300, kBase, kUnitSec);

    // The next read, [kBase + 200, kBase + 500], runs on the replacement connection.
    setHistoryWindow(kBase + 500, 300);
    timer.read_history_data();
    ASSERT_TRUE(settle(timer));
    expectHeld({1}, kBase + 200, kBase + 500, kUnitSec);
}

// name becomes the test-name suffix. failing renames the table, so the task emits an error instead
// of a result.
struct QueuedCase {
    const char* name;
    bool failing;
};

class QueuedAtCleanup : public TimerRecovery, public ::testing::WithParamInterface<QueuedCase> {};

TEST_P(QueuedAtCleanup, IsDroppedWithoutTouchingTheConnection)
{
    insertRaw(db, {1}, kBase - 1000, kBase + 1000);
    if (GetParam().failing)
        db.exec("ALTER TABLE public.tsdata RENAME TO tsdata_elsewhere");
    auto timer = makeTimer();
    showTags({1, 2});
    setHistoryWindow(kBase, 300);
    QSignalSpy published(timer.get(), &DispDataTimer::graph_data_ready_signal);
    LogCapture log;
    timer->read_history_data();
    // The result for tags {1, 2} no longer matches, so handling it would log "Tags changed". The
    // checks below show it is dropped instead.
    showTags({1});  // the result would be stale and re-dispatch a reload
    timer->change_reader();
    timer->cleanup();  // the task has ended; its signal is still queued
    EXPECT_EQ(timer->thread_pool.activeThreadCount(), 0);
    EXPECT_TRUE(timer->tsdb_conn->closed());
    pumpFor(200);
    // Connects stays at 1 after this call, so starting the worker does not reopen the closed
    // connection.
    timer->start_worker_thread();  // nothing may reopen the connection either
    pumpFor(100);

    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(graph_data_global.time_array.empty());
    EXPECT_EQ(log.count("Tags changed"), 0);
    EXPECT_EQ(log.count("Data error detected"), 0);
    // In the failing case the task logs its own error, but the timer never handles it as a data
    // error.
    EXPECT_EQ(log.count("Error in WorkTask"), GetParam().failing ? 1 : 0);
    EXPECT_EQ(counters->probes, 0);
    EXPECT_EQ(counters->connects, 1);
    EXPECT_TRUE(timer->tsdb_conn->closed());
}

INSTANTIATE_TEST_SUITE_P(Cases, QueuedAtCleanup,
                         ::testing::Values(QueuedCase{"result", false}, QueuedCase{"error", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// This uses the same lock trick as above. cleanup returns only after the blocked read has
// finished, then closes the connection and stops the timer.
TEST_F(TimerRecovery, CleanupWaitsForTheRunningQuery)
{
    insertRaw(db, {1}, kBase - 1000, kBase + 1000);
    auto timer = makeTimer();
    showTags({1});
    setHistoryWindow(kBase, 300);
    const int pid = backendPid(*timer);
    LogCapture log;
    TableLock lock(db);
    timer->read_history_data();
    ASSERT_TRUE(pumpUntil([&] { return backendWaitsForLock(db, pid); }));
    std::thread releaser([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.release();
    });
    timer->cleanup();
    releaser.join();
    EXPECT_EQ(timer->thread_pool.activeThreadCount(), 0);
    EXPECT_TRUE(timer->tsdb_conn->closed());
    EXPECT_EQ(log.count("Error in WorkTask"), 0);  // the read finished before the close
    EXPECT_FALSE(timer->timer->isActive());
}

}  // namespace
