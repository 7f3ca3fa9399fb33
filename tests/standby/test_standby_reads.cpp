// Reads on the hot standby while the demo feeder writes to the sandbox: the aligned raw and
// aggregate reads and an export's file equal the same on the sandbox once replay has caught up,
// and replay keeps up with the feeder.

#include "export_test_support.h"
#include "standby_support.h"
#include "timer_test_support.h"

#include "acquisition/acquisition_constants.h"
#include "export/export_services.h"
#include "export/worker_thread.h"
#include "shared/shared_state.h"
#include "support/text_format.h"

#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace standbytest;

namespace {

struct ReadCase {
    const char* name;
    QString unit;
    qint64 step;
    qint64 length;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class StandbyReads : public StandbyTest, public ::testing::WithParamInterface<ReadCase> {};

// The window ends before the bucket the feeder is still updating, so both servers must agree.
TEST_P(StandbyReads, EqualTheSandboxOnceReplayed)
{
    const ReadCase& c = GetParam();
    const qint64 fed = fedUntil(db);
    const qint64 end = c.step == 1 ? fed : textfmt::floorDiv(fed, c.step) * c.step - 1;
    const qint64 start = end - c.length;

    const SeriesResult onPrimary = acqtest::freshRead(primary(false), kTags, start, end, c.unit);
    waitForReplay();
    const SeriesResult onStandby = acqtest::freshRead(standby(false), kTags, start, end, c.unit);

    ASSERT_FALSE(onPrimary.times.empty());
    EXPECT_EQ(onStandby.times, onPrimary.times);
    EXPECT_TRUE(onStandby.values == onPrimary.values);
    const auto values = onStandby.values.data();
    const std::size_t cells = onStandby.values.rows() * onStandby.values.cols();
    EXPECT_GT(std::count_if(values, values + cells, [](float v) { return !std::isnan(v); }),
              static_cast<std::ptrdiff_t>(cells / 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, StandbyReads,
                         ::testing::Values(ReadCase{"sec", acquisition::kUnitSec, 1, 900},
                                           ReadCase{"min", acquisition::kUnitMin, 60, 7200},
                                           ReadCase{"hour", acquisition::kUnitHour, 3600, 7200}),
                         [](const auto& info) { return std::string(info.param.name); });

class StandbyExport : public StandbyTest {
protected:
    QByteArray exportFrom(const vontrel::ConnSettings& server, qint64 start, qint64 end,
                          const QString& fileName)
    {
        TSDBConn::tsdb_cfg = server;
        ExportInfo info;
        info.dbid_list = kTags;
        for (const qint64 id : kTags)
            info.tag_list << QStringLiteral("tag %1").arg(id);
        info.start_time_stamp = start;
        info.end_time_stamp = end;
        info.file_name = dir.filePath(fileName);
        WorkerThread worker(info, ExportServices::standard());
        worker.start();
        worker.wait();
        return exporttest::readFile(info.file_name);
    }

    QTemporaryDir dir;
};

TEST_F(StandbyExport, WritesTheSameBytesAsTheSandbox)
{
    const qint64 end = fedUntil(db);
    const qint64 start = end - 1800;
    const QByteArray fromPrimary = exportFrom(primary(false), start, end, "primary.csv");
    waitForReplay();
    const QByteArray fromStandby = exportFrom(standby(false), start, end, "standby.csv");

    EXPECT_EQ(fromPrimary.count('\n'), 1 + 1801);  // header and one line a second
    EXPECT_EQ(fromStandby, fromPrimary);
}

class StandbyReplay : public StandbyTest {};

// Replay keeps up with the feeder. The lag goes to the test log twice: from taking the sandbox's
// WAL position to the standby having replayed it, and as the sandbox reports it.
TEST_F(StandbyReplay, KeepsUpWithTheFeeder)
{
    constexpr int kSamples = 20;
    const qint64 fedBefore = fedUntil(db);
    std::vector<double> measuredMs;
    std::vector<double> reportedMs;
    for (int i = 0; i < kSamples; ++i) {
        measuredMs.push_back(waitForReplay().count() / 1000.0);
        // Whole microseconds: QApplication sets the C locale from the environment, and std::stod
        // would read a decimal point as the end of the number under a decimal comma.
        reportedMs.push_back(std::stoll(db.scalar(
            "SELECT COALESCE(EXTRACT(EPOCH FROM r.replay_lag) * 1000000, 0)::bigint"
            " FROM pg_stat_replication r JOIN pg_replication_slots s ON s.active_pid = r.pid"
            " WHERE s.slot_name = 'kv_standby'")) / 1000.0);
        QThread::msleep(250);
    }
    const qint64 fedOnPrimary = fedUntil(db);
    waitForReplay();
    const auto standbyConn = vontrel::get_conn(standby(true));
    const vontrel::Result fed = standbyConn->execute("SELECT fed_until FROM demo.feed_state");

    EXPECT_GT(fedOnPrimary, fedBefore) << "the feeder did not write";
    EXPECT_GE(std::stoll(fed.raw(0, 0)), fedOnPrimary);
    std::sort(measuredMs.begin(), measuredMs.end());
    std::sort(reportedMs.begin(), reportedMs.end());
    std::cout << "replay lag under the feeder over " << kSamples << " samples: measured median "
              << measuredMs[kSamples / 2] << " ms, max " << measuredMs.back()
              << " ms; pg_stat_replication.replay_lag median " << reportedMs[kSamples / 2]
              << " ms, max " << reportedMs.back() << " ms\n";
}

}  // namespace
