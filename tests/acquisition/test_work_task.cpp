/*
 * These tests cover WorkTask on its own. runTask calls run() on a plain thread and records each
 * data_ready and data_error emission. The cases check per-unit reads, that empty or reversed
 * ranges skip both query and lock, and that failures log once, roll back and report the first
 * error. Further cases show that a failed emission becomes an error and that a pool-run result
 * reaches the GUI thread queued. The last tests cover how _fetch_server_now behaves inside and
 * after transactions.
 */
#include "acquisition/acquisition_constants.h"
#include "acquisition/server_time.h"
#include "acquisition/work_task.h"
#include "case_name.h"
#include "log_capture.h"
#include "test_db.h"
#include "timer_test_support.h"
#include "vontrel/db_error.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <new>
#include <thread>

using namespace acquisition;
using namespace acqtest;

namespace {

constexpr qint64 kBase = 1699999200;  // an hour boundary

// A real connection whose rollbacks are counted and can be made to fail.
class CountingConnection : public vontrel::Connection {
public:
    // This is a real connection built from the settings. Only rollback is intercepted.
    explicit CountingConnection(const vontrel::ConnSettings& s) : Connection(s, std::nullopt) {}
    void rollback() override
    {
        // The count comes before the throw, so a rollback that fails still counts once.
        ++rollbacks;
        if (failRollback)
            throw vontrel::DbError("rollback failed too");
        Connection::rollback();
    }
    // rollbacks is atomic because rollbacks happen on the task's thread while the test reads the
    // count on its own.
    std::atomic<int> rollbacks{0};
    // This is set before the task starts and only read by it.
    bool failRollback = false;
};

// Outcome holds how many times each signal fired, with the payload of the last one.
struct Outcome {
    int ready = 0;
    int errors = 0;
    SeriesResult result;
    QString error;
};

// Runs the task on a thread of its own and collects what it emitted (direct connections).
Outcome runTask(WorkTask* task)
{
    // The lambdas stay connected after runTask returns, so they share ownership of the outcome and
    // never point at a dead local.
    auto outcome = std::make_shared<Outcome>();
    QObject::connect(task->signals_.get(), &WorkerSignals::data_ready,
                     [outcome](const std::vector<qint64>& times, const FloatMatrix& values) {
                         ++outcome->ready;
                         outcome->result = {times, values};
                     });
    QObject::connect(task->signals_.get(), &WorkerSignals::data_error,
                     [outcome](const QString& msg) {
                         ++outcome->errors;
                         outcome->error = msg;
                     });
    // The lambdas have no context object, so they run in the emitting thread during run(). Joining
    // ensures every emission has finished before the copy is returned.
    std::thread([task] { task->run(); }).join();
    return *outcome;
}

// This converts whole epoch seconds to the timestamp type that WorkTask takes.
vontrel::AwareDateTime at(qint64 ts) { return ts_to_aware(static_cast<double>(ts)); }

class WorkTaskTest : public ::testing::Test {
protected:
    testdb::ScratchDb db;
};

TEST_F(WorkTaskTest, EachUnitReadsItsTable)
{
    insertRaw(db, {1, 2}, kBase, kBase + 120);
    insertMinutely(db, {1, 2}, kBase, kBase + 3600);
    insertHourly(db, {1, 2}, kBase, kBase + 4 * 3600);
    auto conn = vontrel::get_conn(db.settings(false));
    QRecursiveMutex lock;

    struct UnitCase {
        QString unit;
        qint64 end;
        qint64 step;
        float (*value)(qint64, qint64);
    };
    // Rows are inclusive of both ends. The second case gives 11 rows (kBase to kBase + 10 step 1),
    // the minute case gives 11 (step 60), and the hour case gives 4 (step 3600).
    const UnitCase cases[] = {{kUnitSec, kBase + 10, 1, rawValue},
                              {kUnitMin, kBase + 600, 60, minuteValue},
                              {kUnitHour, kBase + 3 * 3600, 3600, hourValue}};
    for (const UnitCase& c : cases) {
        // Tags are given as {2, 1}, so column 0 must hold tag 2, as the checks below confirm.
        WorkTask task(conn, {2, 1}, at(kBase), at(c.end), c.unit, &lock);
        const Outcome out = runTask(&task);
        ASSERT_EQ(out.ready, 1) << c.unit.toStdString();
        EXPECT_EQ(out.errors, 0);
        ASSERT_EQ(out.result.times.front(), kBase);
        ASSERT_EQ(out.result.times.back(), c.end);
        ASSERT_EQ(out.result.values.cols(), 2u);
        for (std::size_t r = 0; r < out.result.times.size(); ++r) {
            const qint64 t = out.result.times[r];
            EXPECT_EQ(t, kBase + static_cast<qint64>(r) * c.step);
            EXPECT_EQ(out.result.values.at(r, 0), c.value(2, t)) << c.unit.toStdString();
            EXPECT_EQ(out.result.values.at(r, 1), c.value(1, t)) << c.unit.toStdString();
        }
    }
    // With autocommit off the read ends the transaction it opened.
    EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
}

// The range is empty (end == start) or reversed (end < start), and there is no connection. The
// task must emit an empty result without querying and without taking the lock this thread holds.
TEST_F(WorkTaskTest, EmptyOrReversedRangeReadsNothingAndTakesNoLock)
{
    QRecursiveMutex lock;
    for (qint64 end : {kBase, kBase - 5}) {
        LogCapture log;
        std::unique_lock<QRecursiveMutex> held(lock);  // a task that locked would block here
        // No connection at all: a query would fail.
        WorkTask task(nullptr, {1}, at(kBase), at(end), kUnitSec, &lock);
        auto done = std::async(std::launch::async, [&task] { return runTask(&task); });
        // A task that tried to lock would still be waiting after 20 s.
        const bool finished = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Unlock before the assertion. Otherwise a blocked task could never end, and the
        // std::async future's destructor would wait on it forever.
        held.unlock();
        ASSERT_TRUE(finished) << "the task waited for the lock";
        const Outcome out = done.get();
        EXPECT_EQ(out.ready, 1);
        EXPECT_EQ(out.errors, 0);
        EXPECT_TRUE(out.result.times.empty());
        EXPECT_EQ(out.result.values.rows(), 0u);
        EXPECT_EQ(out.result.values.cols(), 0u);
        // Skipping the read writes no log line at all.
        EXPECT_TRUE(log.lines().empty());
    }
}

// With no tags the task emits one empty result rather than an error.
TEST_F(WorkTaskTest, EmptyTagListGivesTheEmptyPair)
{
    auto conn = vontrel::get_conn(db.settings(true));
    WorkTask task(conn, {}, at(kBase), at(kBase + 10), kUnitSec, nullptr);
    const Outcome out = runTask(&task);
    EXPECT_EQ(out.ready, 1);
    EXPECT_TRUE(out.result.times.empty());
    EXPECT_EQ(out.result.values.cols(), 0u);
}

// The default unit and null lock apply. Rows run from kBase to kBase + 5 inclusive, which is 6
// rows, and row 5 holds the value at kBase + 5.
TEST_F(WorkTaskTest, WithoutLockReadsUnguarded)
{
    insertRaw(db, {4}, kBase, kBase + 5);
    auto conn = vontrel::get_conn(db.settings(true));
    WorkTask task(conn, {4}, at(kBase), at(kBase + 5));  // default unit "sec", no lock
    const Outcome out = runTask(&task);
    ASSERT_EQ(out.ready, 1);
    EXPECT_EQ(out.result.times.size(), 6u);
    EXPECT_EQ(out.result.values.at(5, 0), rawValue(4, kBase + 5));
}

// messagePart must appear in the reported error. dropTable renames tsdata, and failRollback makes
// the connection's rollback throw.
struct FailureCase {
    const char* name;
    QString unit;
    bool dropTable;
    bool failRollback;
    const char* messagePart;
};

class TaskFailures : public ::testing::TestWithParam<FailureCase> {};

// One error goes out on data_error. The log gets exactly one record, "Error in WorkTask: " plus
// that same message, and the message itself carries no prefix.
TEST_P(TaskFailures, LogRollBackAndReportTheFirstError)
{
    const FailureCase& c = GetParam();
    testdb::ScratchDb db;
    if (c.dropTable)
        db.exec("ALTER TABLE public.tsdata RENAME TO tsdata_elsewhere");
    auto conn = std::make_shared<CountingConnection>(db.settings(false));
    conn->failRollback = c.failRollback;
    QRecursiveMutex lock;
    LogCapture log;
    WorkTask task(conn, {1}, at(kBase), at(kBase + 10), c.unit, &lock);
    const Outcome out = runTask(&task);

    // A failure emits no result at all.
    EXPECT_EQ(out.ready, 0);
    ASSERT_EQ(out.errors, 1);
    EXPECT_NE(out.error.toStdString().find(c.messagePart), std::string::npos) << out.error.toStdString();
    EXPECT_EQ(out.error.toStdString().find("Error in WorkTask"), std::string::npos);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].first, spdlog::level::err);
    EXPECT_EQ(log.records()[0].second, "Error in WorkTask: " + out.error.toStdString());
    // The failed raw read rolls back itself; the task rolls back once more.
    EXPECT_EQ(conn->rollbacks.load(), c.dropTable && !c.failRollback ? 2 : 1)
        << "rollbacks of " << c.name;
    // The lock was released again.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

// A null unit and "day" are both unknown units. Only the "database error" case reaches the
// database. The last case pairs an unknown unit with a rollback that throws, and the unit error
// must still be the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskFailures,
    ::testing::Values(FailureCase{"unknown unit", QString(), false, false, "unknown sample unit"},
                      FailureCase{"other unit", QStringLiteral("day"), false, false,
                                  "unknown sample unit"},
                      FailureCase{"database error", kUnitSec, true, false, "tsdata"},
                      FailureCase{"rollback fails too", QStringLiteral("x"), false, true,
                                  "unknown sample unit"}),
    [](const auto& info) { return caseName(info.param.name); });

// Unlike the empty-range case, a real range with no connection must fail.
TEST_F(WorkTaskTest, NoConnectionIsAFailure)
{
    LogCapture log;
    WorkTask task(nullptr, {1}, at(kBase), at(kBase + 10), kUnitSec, nullptr);
    const Outcome out = runTask(&task);
    EXPECT_EQ(out.ready, 0);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(log.count("Error in WorkTask: "), 1);
}

// A result that cannot be handed over (here a receiver that throws, as a failed payload copy
// would) is still an outcome: the timer waits for one before it queries again.
TEST_F(WorkTaskTest, AFailedResultEmissionIsReportedAsAnError)
{
    LogCapture log;
    WorkTask task(nullptr, {1}, at(kBase), at(kBase), kUnitSec, nullptr);
    QObject::connect(task.signals_.get(), &WorkerSignals::data_ready,
                     [](const std::vector<qint64>&, const FloatMatrix&) {
                         throw std::bad_alloc();
                     });
    const Outcome out = runTask(&task);
    EXPECT_EQ(out.ready, 0);
    EXPECT_EQ(out.errors, 1);
    EXPECT_NE(out.error.indexOf("deliver"), -1) << out.error.toStdString();
    EXPECT_EQ(log.count("Error in WorkTask: "), 1);
}

// A receiver in the GUI thread gets the result queued, in its own thread, payload intact.
TEST_F(WorkTaskTest, PoolResultReachesTheGuiThreadQueued)
{
    insertRaw(db, {3}, kBase, kBase + 9);
    auto conn = vontrel::get_conn(db.settings(false));
    QRecursiveMutex lock;
    QObject receiver;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    int received = 0;
    QThread* receivedIn = nullptr;
    std::vector<qint64> times;
    auto* task = new WorkTask(conn, {3}, at(kBase), at(kBase + 9), kUnitSec, &lock);
    // The receiver lives in the main thread, so this connection is queued when the pool thread
    // emits.
    QObject::connect(task->signals_.get(), &WorkerSignals::data_ready, &receiver,
                     [&](const std::vector<qint64>& t, const FloatMatrix& v) {
                         ++received;
                         receivedIn = QThread::currentThread();
                         times = t;
                         EXPECT_EQ(v.at(9, 0), rawValue(3, kBase + 9));
                     });
    pool.start(task);
    pool.waitForDone();
    // The pool has finished, yet nothing has arrived: the call is waiting in the main thread's
    // event queue.
    EXPECT_EQ(received, 0);  // not run in the pool thread
    ASSERT_TRUE(pumpUntil([&] { return received == 1; }));
    // The slot ran in the application's main thread, with all 10 rows from kBase to kBase + 9.
    EXPECT_EQ(receivedIn, QCoreApplication::instance()->thread());
    EXPECT_EQ(times.size(), 10u);
}

// The server time is checked against the database's own clock with a 2 s margin. Both a null
// connection and a closed one give no value.
TEST_F(WorkTaskTest, ServerTimeIsNowOrNone)
{
    auto conn = vontrel::get_conn(db.settings(true));
    const auto now = _fetch_server_now(conn.get());
    ASSERT_TRUE(now.has_value());
    EXPECT_NEAR(static_cast<double>(*now), static_cast<double>(serverNow(db)), 2.0);

    EXPECT_FALSE(_fetch_server_now(nullptr).has_value());
    conn->close();
    EXPECT_FALSE(_fetch_server_now(conn.get()).has_value());
}

// now() is the start of the transaction: without autocommit it stands still until a rollback.
TEST_F(WorkTaskTest, ServerTimeLeavesTheTransactionOpen)
{
    auto conn = vontrel::get_conn(db.settings(false));
    const auto first = _fetch_server_now(conn.get());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(conn->transactionStatus(), PQTRANS_INTRANS);
    // The sleep runs in the same transaction, so now() must return the same value afterwards.
    conn->execute("SELECT pg_sleep(1.2)");
    EXPECT_EQ(_fetch_server_now(conn.get()), first);
    conn->rollback();
    const auto later = _fetch_server_now(conn.get());
    ASSERT_TRUE(later.has_value());
    // After the rollback a new transaction starts at least 1.2 s later. If the first reading was
    // T, the second is at least T + 1.
    EXPECT_GE(*later, *first + 1);
}

// Dividing by zero leaves the transaction aborted. _fetch_server_now then fails, rolls back
// exactly once, and leaves the connection idle.
TEST_F(WorkTaskTest, ServerTimeFailureRollsBack)
{
    auto conn = std::make_shared<CountingConnection>(db.settings(false));
    try {
        conn->execute("SELECT 1/0");
    } catch (const vontrel::DbError&) {
    }
    EXPECT_EQ(conn->transactionStatus(), PQTRANS_INERROR);
    EXPECT_FALSE(_fetch_server_now(conn.get()).has_value());
    EXPECT_EQ(conn->rollbacks.load(), 1);
    EXPECT_EQ(conn->transactionStatus(), PQTRANS_IDLE);
}

}  // namespace
