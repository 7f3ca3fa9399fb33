// The export worker against the sandbox server: exact file bytes, blocks and carried values,
// thinning, chunking, empty ranges, failures, cancel, daylight-saving changes. Europe/Berlin.
#include "file_size_limit.h"
#include "export_test_support.h"
#include "log_capture.h"
#include "rerun_current_test.h"
#include "test_db.h"
#include "worker_test_support.h"

#include "export/export_info.h"
#include "export/worker_thread.h"
#include "shared/shared_state.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace exporttest;

namespace {

// A tmpfs of `kib` KiB mounted over `dir` while it lives.
class SmallFileSystem {
public:
    // The encoded path is kept as a member so its bytes remain valid for umount2 in the
    // destructor.
    SmallFileSystem(const QString& dir, int kib) : dir_(dir.toLocal8Bit())
    {
        const std::string size = "size=" + std::to_string(kib) + "k";
        // Requests a size limit of kib KiB. Failure is not thrown but recorded in mounted_, so the
        // caller can assert on it with a message.
        mounted_ = ::mount("tmpfs", dir_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           size.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        // Unmounts only what this object mounted. MNT_DETACH detaches even if a file under the
        // mount is still open.
        if (mounted_)
            ::umount2(dir_.constData(), MNT_DETACH);
    }
    // Copying is deleted so two objects can never unmount the same mount.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray dir_;
    bool mounted_ = false;
};

// Mounting needs root. A normal user runs the current test again in a user and mount namespace
// of its own, where it may mount a tmpfs, and takes that run's outcome; returns true then.
bool ranInOwnMountNamespace()
{
    // Running as root can mount directly, so the caller goes on with the test body.
    if (::geteuid() == 0)
        return false;
    // In the new user namespace the rerun is mapped to root. It therefore takes the branch above,
    // so the body runs only in that child.
    expectCurrentTestPassesThrough(QStringLiteral("unshare"),
                                   {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                    QStringLiteral("--mount")});
    // Tells the caller to return at once, since the child's outcome has already been taken.
    return true;
}

// 2025-07-23 00:00:00 CEST.
const qint64 S = local(2025, 7, 23);

// Uses the same format and local zone as the worker's timestamp column, as Latin-1 bytes for
// comparing with file contents.
QByteArray timeText(qint64 epoch)
{
    return QDateTime::fromSecsSinceEpoch(epoch, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toLatin1();
}

// Each returned line keeps its trailing '\r', because the file ends lines with "\r\n" and only
// '\n' is split on.
QList<QByteArray> dataLines(const QByteArray& file)
{
    QList<QByteArray> lines = file.mid(kBom.size()).split('\n');
    lines.removeFirst();  // header
    // The final "\r\n" leaves one empty piece after the last split.
    lines.removeLast();   // after the last line end
    return lines;
}

const QByteArray kHeaderA = kBom + "TimeStamp,A\r\n";

// The file of tag A (always 0.0) at an hourly step as far as its first two two-hour blocks.
QByteArray headerAndTwoBlocksOfA()
{
    // Rows at S, S+3600, S+7200 and S+10800: two rows for each two-hour block.
    QByteArray bytes = kHeaderA;
    for (qint64 t = S; t < S + 14400; t += 3600)
        bytes += timeText(t) + ",0.0\r\n";
    return bytes;
}

class WorkerDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the connection settings are set, so a reset cannot undo them.
        reset_shared_state_for_tests();
        TSDBConn::tsdb_cfg = db.settings(false);
        ASSERT_TRUE(dir.isValid());
    }

    // A step of 1 keeps every second. The output path is always path() unless a test overwrites
    // file_name afterwards.
    ExportInfo info(std::vector<qint64> ids, QStringList names, qint64 start, qint64 end,
                    qint64 step = 1) const
    {
        ExportInfo i;
        i.dbid_list = std::move(ids);
        i.tag_list = std::move(names);
        i.start_time_stamp = start;
        i.end_time_stamp = end;
        i.sampling_time = step;
        i.file_name = path();
        return i;
    }

    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("out.csv")); }
    QByteArray file() const { return readFile(path()); }

public:
    // Public so the case tables' lambdas, which receive a WorkerDbTest&, can reach db and dir.
    testdb::ScratchDb db;
    QTemporaryDir dir;
    ServiceRecorder rec;
};

TEST_F(WorkerDbTest, WritesTheExactFile)
{
    // Tag 2's sample at S+3 has quality "0" and is skipped, so 12.5 carries on. Tag 3's sample
    // with NULL quality is still used. Tag 1 reads 0.0 until its first sample at S+2. 'Infinity'
    // is written as inf and 0.00001 as 1e-05.
    db.exec(insertSamples({sample(S + 2, 1, "1.0"), sample(S + 4, 1, "0.1"),
                           sample(S, 2, "12.5"), sample(S + 3, 2, "99", "0"),  // bad quality
                           sample(S + 5, 2, "0.00001"), sample(S + 1, 3, "'Infinity'"),
                           sample(S + 3, 3, "2.5", "NULL")}));
    LogCapture log;
    WorkerThread worker(info({1, 2, 3}, {"Tag A", "He said \"hi\", ok", "T3"}, S, S + 5),
                        rec.services());
    const RunOutcome run = runToEnd(worker);

    // Shows the CSV quoting of the second header: the field is quoted and its inner quotes
    // doubled.
    EXPECT_EQ(file(), kBom + "TimeStamp,Tag A,\"He said \"\"hi\"\", ok\",T3\r\n"
                             "2025-07-23 00:00:00,0.0,12.5,0.0\r\n"
                             "2025-07-23 00:00:01,0.0,12.5,inf\r\n"
                             "2025-07-23 00:00:02,1.0,12.5,inf\r\n"
                             "2025-07-23 00:00:03,1.0,12.5,2.5\r\n"
                             "2025-07-23 00:00:04,0.1,12.5,2.5\r\n"
                             "2025-07-23 00:00:05,0.1,1e-05,2.5\r\n");
    // One block reaches 100, and a final 100 follows the end of the export.
    EXPECT_EQ(run.progress, (std::vector<int>{100, 100}));
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(rec.opens, 1);
    // All three tags fit in a single read.
    EXPECT_EQ(rec.chunkSizes, std::vector<std::size_t>{3});
    // One pause per chunk read. The seventeen-tag test below, with two chunks, expects two.
    EXPECT_EQ(rec.pauses, 1);
    ASSERT_TRUE(rec.connection);
    EXPECT_TRUE(rec.connection->closed());
    EXPECT_TRUE(log.records().empty());
    EXPECT_FALSE(worker.isRunning());
}

TEST_F(WorkerDbTest, ReplacesAnExistingFile)
{
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the new contents, so a comparison only passes if the old bytes are
        // truncated.
        ASSERT_EQ(old.write(QByteArray(5000, 'x')), 5000);
    }
    WorkerThread worker(info({1}, {"A"}, S, S + 1), rec.services());
    runToEnd(worker);
    EXPECT_EQ(file(), kBom + "TimeStamp,A\r\n2025-07-23 00:00:00,0.0\r\n2025-07-23 00:00:01,0.0\r\n");
}

TEST_F(WorkerDbTest, CarriesValuesAcrossBlocksAndThinsToTheStep)
{
    // Tag 1 first appears in the third block; tag 2 changes on a second that is dropped.
    db.exec(insertSamples({sample(S + 15017, 1, "7.5"), sample(S + 30000, 1, "-3"),
                           sample(S + 3600, 2, "1"), sample(S + 7300, 2, "3.25")}));
    // Values expected at each kept second, each carrying the last earlier sample.
    const auto tag1 = [](qint64 t) { return t < S + 15017 ? "0.0" : t < S + 30000 ? "7.5" : "-3.0"; };
    const auto tag2 = [](qint64 t) { return t < S + 3600 ? "0.0" : t < S + 7300 ? "1.0" : "3.25"; };

    struct Case {
        qint64 step;
        std::vector<qint64> kept;
    };
    std::vector<qint64> hours, tenThousands;
    // 25 hourly rows, from S to S+86400 inclusive.
    for (qint64 t = S; t <= S + 86400; t += 3600)
        hours.push_back(t);
    // Kept seconds are epoch multiples of the step, so this starts at the first multiple of 10000
    // greater than S.
    for (qint64 t = (S / 10000 + 1) * 10000; t <= S + 86400; t += 10000)
        tenThousands.push_back(t);
    // A step longer than a block: blocks without a kept second write nothing but still count.
    for (const Case& c : {Case{3600, hours}, Case{10000, tenThousands}}) {
        SCOPED_TRACE(c.step);
        ServiceRecorder recorder;
        WorkerThread worker(info({1, 2}, {"one", "two"}, S, S + 86400, c.step),
                            recorder.services());
        const RunOutcome run = runToEnd(worker);

        QByteArray expected = kBom + "TimeStamp,one,two\r\n";
        for (const qint64 t : c.kept)
            expected += timeText(t) + ',' + tag1(t) + ',' + tag2(t) + "\r\n";
        EXPECT_EQ(file(), expected);
        // The day splits into twelve two-hour blocks, and progress is k*100/12 truncated: 100/12
        // gives 8 and 200/12 gives 16. The extra 100 marks the end.
        EXPECT_EQ(run.progress,
                  (std::vector<int>{8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100, 100}));
        // Two tags fit in one chunk, so there is one read per block, even when no second in that
        // block is written.
        EXPECT_EQ(recorder.chunkSizes.size(), 12u);
        EXPECT_EQ(recorder.pauses, 12);
    }
}

TEST_F(WorkerDbTest, KeepsEpochMultiplesOfTheStepWithTheLastEarlierValue)
{
    // Step 60 keeps S+60, S+120 and S+180. S+30 is not a multiple, so it writes no row. S+120
    // still shows 5 because 6 only arrives at S+130.
    db.exec(insertSamples({sample(S + 50, 1, "5"), sample(S + 130, 1, "6")}));
    WorkerThread worker(info({1}, {"x"}, S + 30, S + 200, 60), rec.services());
    runToEnd(worker);
    EXPECT_EQ(file(), kBom + "TimeStamp,x\r\n"
                             "2025-07-23 00:01:00,5.0\r\n"
                             "2025-07-23 00:02:00,5.0\r\n"
                             "2025-07-23 00:03:00,6.0\r\n");
}

TEST_F(WorkerDbTest, ReadsSeventeenTagsInTwoChunksAndARepeatedIdOnce)
{
    std::vector<std::string> rows;
    std::vector<qint64> ids;
    QStringList names;
    for (int tag = 1; tag <= 17; ++tag) {
        // Each tag's value at S+1 equals its number, so a column shows which tag filled it.
        rows.push_back(sample(S + 1, tag, std::to_string(tag)));
        ids.push_back(tag);
        names << QStringLiteral("T%1").arg(tag);
    }
    db.exec(insertSamples(rows));
    // Tag 1 also becomes an eighteenth column. chunkSizes {16, 1} proves that only 17 distinct ids
    // are read.
    ids.push_back(1);
    names << QStringLiteral("T1 again");

    WorkerThread worker(info(ids, names, S, S + 2), rec.services());
    const RunOutcome run = runToEnd(worker);

    // The S row is all 0.0 because samples start at S+1. The S+2 row repeats the S+1 values.
    QByteArray zeros, values;
    for (qint64 id : ids) {
        zeros += ",0.0";
        values += ',' + QByteArray::number(id) + ".0";
    }
    EXPECT_EQ(file(), kBom + "TimeStamp," + names.join(',').toUtf8() + "\r\n" +
                          "2025-07-23 00:00:00" + zeros + "\r\n" +
                          "2025-07-23 00:00:01" + values + "\r\n" +
                          "2025-07-23 00:00:02" + values + "\r\n");
    EXPECT_EQ(rec.chunkSizes, (std::vector<std::size_t>{16, 1}));
    EXPECT_EQ(rec.pauses, 2);
    EXPECT_EQ(run.progress, (std::vector<int>{100, 100}));
}

TEST_F(WorkerDbTest, RangesWithoutBlocksAndExportsWithoutTags)
{
    struct Case {
        const char* name;
        std::vector<qint64> ids;
        qint64 start, end;
        QByteArray bytes;
        std::vector<int> progress;
    };
    // A single-second range writes no rows here, whereas S to S+1 writes two. With no tags, blocks
    // still count for progress, but nothing is read.
    const Case cases[] = {
        {"start equal to end", {1}, S, S, kBom + "TimeStamp,A\r\n", {100}},
        {"end before start", {1}, S, S - 5, kBom + "TimeStamp,A\r\n", {100}},
        {"no tags, two blocks", {}, S, S + 7201, kBom + "TimeStamp\r\n", {50, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRecorder recorder;
        WorkerThread worker(info(c.ids, c.ids.empty() ? QStringList{} : QStringList{"A"}, c.start,
                                 c.end),
                            recorder.services());
        const RunOutcome run = runToEnd(worker);
        EXPECT_EQ(file(), c.bytes);
        EXPECT_EQ(run.progress, c.progress);
        // The connection is opened and closed even when no chunk is read.
        EXPECT_EQ(recorder.opens, 1);
        ASSERT_TRUE(recorder.connection);
        EXPECT_TRUE(recorder.connection->closed());
        EXPECT_TRUE(recorder.chunkSizes.empty());
    }
}

TEST_F(WorkerDbTest, FailuresAreLoggedReportZeroAndKeepWhatWasWritten)
{
    // Two rows per two-hour block with an hourly step.
    const qint64 end = S + 4 * 7200 - 1;
    struct Case {
        const char* name;
        std::function<void(WorkerDbTest&, ServiceRecorder&, ExportInfo&)> arrange;
        int opens;
        const char* logged;  // follows "导出错误: "
        QByteArray bytes;
        std::vector<int> progress;
    };
    const QByteArray header = kHeaderA;
    const QByteArray twoBlocks = headerAndTwoBlocksOfA();
    const Case cases[] = {
        {"connection refused",
         [](WorkerDbTest&, ServiceRecorder&, ExportInfo&) { TSDBConn::tsdb_cfg.port = 1; }, 1, "",
         header, {0}},
        {"file cannot be created",
         [](WorkerDbTest& t, ServiceRecorder&, ExportInfo& i) {
             // A missing parent directory is caught before connecting, so opens stays 0 and no
             // file exists to read back.
             i.file_name = QDir(t.dir.path()).filePath(QStringLiteral("missing/out.csv"));
         },
         0, "cannot create export file", QByteArray(), {0}},
        {"query fails in the third block",
         [](WorkerDbTest& t, ServiceRecorder& r, ExportInfo&) {
             // With one chunk per block, the third read belongs to the third block. The first two
             // blocks stay in the file and their progress is kept before the 0.
             r.beforeFetch = [&t](int n) {
                 if (n == 3)
                     t.db.exec("DROP TABLE tsdata");
             };
         },
         1, "tsdata", twoBlocks, {25, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the port the first case changed, and removes the previous case's output so it
        // cannot pass for this one.
        TSDBConn::tsdb_cfg = db.settings(false);
        QFile::remove(path());
        ServiceRecorder recorder;
        ExportInfo request = info({1}, {"A"}, S, end, 3600);
        c.arrange(*this, recorder, request);
        LogCapture log;
        WorkerThread worker(request, recorder.services());
        const RunOutcome run = runToEnd(worker);

        EXPECT_EQ(file(), c.bytes);
        EXPECT_EQ(run.progress, c.progress);
        EXPECT_EQ(run.finished, 1);
        EXPECT_EQ(recorder.opens, c.opens);
        const auto records = log.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].first, spdlog::level::err);
        // An rfind at position 0 checks that the message starts with the prefix.
        EXPECT_EQ(records[0].second.rfind("导出错误: ", 0), 0u) << records[0].second;
        EXPECT_NE(records[0].second.find(c.logged), std::string::npos) << records[0].second;
        // The file-creation case never opens a connection.
        if (recorder.connection) {
            EXPECT_TRUE(recorder.connection->closed());
        }
    }
}

// Whatever stops the writing, the process lives on, the export ends as a failure and the log
// line names the system's reason. The file ends at the last row written whole.
TEST_F(WorkerDbTest, AFailedWriteIsAFailureNeverASuccess)
{
    const QByteArray header = kHeaderA;
    const QByteArray twoBlocks = headerAndTwoBlocksOfA();
    struct Case {
        const char* name;
        QString file;
        ExportInfo request;
        rlim_t sizeLimit;  // 0: none
        int opens;
        std::vector<int> progress;
        const char* failure;  // what failed and why, around the file's name
        const char* reason;
        std::optional<QByteArray> bytes;  // none: not a file to read back
    };
    const ExportInfo hundredSeconds = info({1}, {"A"}, S, S + 100);
    const ExportInfo fourBlocks = info({1}, {"A"}, S, S + 4 * 7200 - 1, 3600);
    // One row is 26 bytes: 19 for the time, 5 for ",0.0" plus the comma, and 2 for "\r\n". A
    // margin of 10 therefore cuts each row short.
    const QByteArray firstRowOfThirdBlock = timeText(S + 14400) + ",0.0\r\n";
    // Limits of header+40 and twoBlocks+10 let exactly one row, or two whole blocks, fit before a
    // write fails.
    const Case cases[] = {
        // A device is refused before a byte goes to it (this one fails every write).
        {"a device", QStringLiteral("/dev/full"), hundredSeconds, 0, 0, {0}, "cannot create",
         "not a regular file but a device", std::nullopt},
        // The header and the first row fit, the second does not. No one ignores SIGXFSZ here.
        {"file size limit reached in the first block", path(), hundredSeconds,
         static_cast<rlim_t>(header.size() + 40), 1, {0}, "cannot write", "File too large",
         header + timeText(S) + ",0.0\r\n"},
        {"file size limit reached in the first row of the third block", path(), fourBlocks,
         static_cast<rlim_t>(twoBlocks.size() + 10), 1, {25, 50, 0}, "cannot write",
         "File too large", twoBlocks},
        {"file size limit reached in the second row of the third block", path(), fourBlocks,
         static_cast<rlim_t>(twoBlocks.size() + firstRowOfThirdBlock.size() + 10), 1,
         {25, 50, 0}, "cannot write", "File too large", twoBlocks + firstRowOfThirdBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRecorder recorder;
        ExportInfo request = c.request;
        request.file_name = c.file;
        LogCapture log;
        RunOutcome run;
        {
            // Scoped around the worker, so the limit is lifted before the file is read back and
            // before the next case.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            WorkerThread worker(request, recorder.services());
            run = runToEnd(worker);
        }
        EXPECT_EQ(run.progress, c.progress);
        EXPECT_EQ(recorder.opens, c.opens);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"导出错误: " + std::string(c.failure) +
                                                        " export file " + c.file.toStdString() +
                                                        ": " + c.reason});
        // /dev/full is not read back, since it is not a file.
        if (c.bytes) {
            EXPECT_EQ(readFile(c.file), *c.bytes);
        }
    }
}

TEST_F(WorkerDbTest, AFullFileSystemEndsTheExportNamingTheReason)
{
    if (ranInOwnMountNamespace())
        return;
    // The mount goes inside the temporary directory, so it is detached before that directory is
    // removed.
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const SmallFileSystem fs(mountPoint, 16);
    ASSERT_TRUE(fs.mounted()) << "no tmpfs could be mounted over " << mountPoint.toStdString();
    // An hour of rows (about 90 kB) into 16 kB: the disk fills in the middle of a write.
    ExportInfo request = info({1}, {"A"}, S, S + 3600);
    request.file_name = QDir(mountPoint).filePath(QStringLiteral("out.csv"));
    LogCapture log;
    WorkerThread worker(request, rec.services());
    const RunOutcome run = runToEnd(worker);

    // An hour-long range is a single block, so the failure comes before any block completes.
    EXPECT_EQ(run.progress, std::vector<int>{0});
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"导出错误: cannot write export file " +
                                                    request.file_name.toStdString() +
                                                    ": No space left on device"});
    // Only the header is compared, because how much of the rows landed depends on where the disk
    // filled. "TimeStamp,A\r\n" is 13 bytes.
    EXPECT_EQ(readFile(request.file_name).left(kBom.size() + 13), kBom + "TimeStamp,A\r\n");
    ASSERT_TRUE(rec.connection);
    EXPECT_TRUE(rec.connection->closed());
}

TEST_F(WorkerDbTest, ChunksWithDifferentTimesEndTheExport)
{
    std::vector<qint64> ids;
    QStringList names;
    for (int tag = 1; tag <= 17; ++tag) {
        ids.push_back(tag);
        names << QStringLiteral("T%1").arg(tag);
    }
    // On the second read only, drops the last time and resizes the values to match, so the two
    // chunks of the one block disagree on their timestamps.
    rec.afterFetch = [](int n, SeriesResult& result) {
        if (n == 2) {
            result.times.pop_back();
            result.values = FloatMatrix(result.times.size(), result.values.cols());
        }
    };
    LogCapture log;
    WorkerThread worker(info(ids, names, S, S + 10), rec.services());
    const RunOutcome run = runToEnd(worker);

    // The worker's own bounds text appears in the first log line.
    const std::string bounds = worker.start_time.text() + " ~ " + worker.end_time.text();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"时间戳在不同 chunk 中不一致: " + bounds,
                                                     "导出错误: 跨 chunk 的时间戳不一致"}));
    EXPECT_EQ(run.progress, std::vector<int>{0});
    EXPECT_EQ(file(), kBom + "TimeStamp," + names.join(',').toUtf8() + "\r\n");
}

TEST_F(WorkerDbTest, StopEndsTheExportAtItsNextCheck)
{
    // Stopped during the first read of the fifth of twelve blocks. With one chunk that read has
    // passed the block's last check, so the block completes; with two, the second chunk's check
    // ends the export and the block writes nothing.
    struct Case {
        int tags;
        int stopAtRead;
        int blocksWritten;
        std::vector<int> progress;
    };
    // With 1 tag there is one read per block, so read 5 is block 5's; the block completes and
    // reports 41 after the 0. With 17 tags there are two reads per block, so read 9 is block 5's
    // first, and four blocks are written.
    const Case cases[] = {
        {1, 5, 5, {8, 16, 25, 33, 0, 41}},
        {17, 9, 4, {8, 16, 25, 33, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        std::vector<qint64> ids;
        QStringList names;
        for (int tag = 1; tag <= c.tags; ++tag) {
            ids.push_back(tag);
            names << QStringLiteral("T%1").arg(tag);
        }
        ServiceRecorder recorder;
        WorkerThread* target = nullptr;
        // Captures target by reference, so it sees the pointer set after construction. Reads
        // happen only inside runToEnd.
        recorder.beforeFetch = [&](int n) {
            if (n == c.stopAtRead)
                target->stop();
        };
        WorkerThread worker(info(ids, names, S, S + 86400, 3600), recorder.services());
        target = &worker;
        const RunOutcome run = runToEnd(worker);

        EXPECT_EQ(run.progress, c.progress);
        EXPECT_EQ(run.finished, 1);
        const QList<QByteArray> lines = dataLines(file());
        ASSERT_EQ(lines.size(), 2 * c.blocksWritten);
        // The last row is the second hour of the last written block: S + 7200*b - 3600.
        EXPECT_EQ(lines.last().left(19), timeText(S + 7200 * c.blocksWritten - 3600));
        EXPECT_TRUE(recorder.connection->closed());
    }
}

TEST_F(WorkerDbTest, StopWhileConnectingLeavesOnlyTheHeader)
{
    WorkerThread* target = nullptr;
    // Stops before the connection opens. No chunk is read, yet the connection still ends closed.
    rec.beforeOpen = [&] { target->stop(); };
    WorkerThread worker(info({1}, {"A"}, S, S + 86400), rec.services());
    target = &worker;
    const RunOutcome run = runToEnd(worker);
    EXPECT_EQ(run.progress, std::vector<int>{0});
    EXPECT_EQ(file(), kBom + "TimeStamp,A\r\n");
    EXPECT_TRUE(rec.chunkSizes.empty());
    EXPECT_TRUE(rec.connection->closed());
}

TEST_F(WorkerDbTest, LocalTimesFollowDaylightSavingChanges)
{
    struct Case {
        qint64 start;
        std::vector<const char*> times;
    };
    const Case cases[] = {
        {local(2025, 3, 30, 1, 59, 58),
         {"2025-03-30 01:59:58", "2025-03-30 01:59:59", "2025-03-30 03:00:00", "2025-03-30 03:00:01"}},
        {1761440398,  // 2025-10-26 02:59:58 CEST
         {"2025-10-26 02:59:58", "2025-10-26 02:59:59", "2025-10-26 02:00:00", "2025-10-26 02:00:01"}},
    };
    for (const Case& c : cases) {
        ServiceRecorder recorder;
        WorkerThread worker(info({1}, {"A"}, c.start, c.start + 3), recorder.services());
        runToEnd(worker);
        QByteArray expected = kBom + "TimeStamp,A\r\n";
        for (const char* t : c.times)
            expected += QByteArray(t) + ",0.0\r\n";
        EXPECT_EQ(file(), expected);
    }
}

// A stored file, byte for byte: three blocks across the autumn change, a repeated id, a tag
// without samples, many-digit values, values at the notation boundaries and infinities.
TEST_F(WorkerDbTest, ExportEqualsTheStoredFile)
{
    const qint64 start = local(2025, 10, 26, 0, 30);
    // Tag 1 has a sample every 7 s and tag 2 every 13 s, so many kept 30-second rows carry an
    // earlier value.
    db.exec("INSERT INTO tsdata (time_stamp, tag_id, value, value_quality)"
            " SELECT to_timestamp(" + std::to_string(start) + " + s), 1, 1000 * sin(s / 300.0), 192"
            " FROM generate_series(0, 14417, 7) s");
    db.exec("INSERT INTO tsdata (time_stamp, tag_id, value, value_quality)"
            " SELECT to_timestamp(" + std::to_string(start) + " + s), 2,"
            " (s % 997) * 1e-5 - 0.003, 192 FROM generate_series(0, 14417, 13) s");
    const char* specials[] = {"0.0001", "-0.0001", "2e16", "1e16", "9999999e9", "123456789",
                              "'Infinity'", "'-Infinity'", "1.5e-7", "'-0'", "0", "1e-45",
                              "3.4e38", "1e39", "NULL", "0.1"};
    std::vector<std::string> rows;
    for (std::size_t k = 0; k < std::size(specials); ++k)
        rows.push_back(sample(start + 30 * static_cast<qint64>(k + 1), 3, specials[k]));
    db.exec(insertSamples(rows));

    WorkerThread worker(info({1, 2, 3, 1, 9}, {"Sine", "Ramp", "Edges", "Sine again", "Empty"},
                             start, start + 14417, 30),
                        rec.services());
    runToEnd(worker);
    const QByteArray expected =
        readFile(QStringLiteral(EXPORT_FIXTURE_DIR "/berlin_autumn_change_step30.csv"));
    ASSERT_FALSE(expected.isEmpty());
    // EXPECT_TRUE on == prints only the path of the written file, not both large byte arrays.
    EXPECT_TRUE(file() == expected) << "differs from the stored file; written to " << path().toStdString();
}

TEST_F(WorkerDbTest, StandardServicesExportWithARealPause)
{
    db.exec(insertSamples({sample(S + 1, 4, "42")}));
    // Built without a services argument, so the worker uses its standard services instead of the
    // recorder.
    WorkerThread worker(info({4}, {"A"}, S, S + 1));
    const RunOutcome run = runToEnd(worker);
    EXPECT_EQ(file(), kBom + "TimeStamp,A\r\n2025-07-23 00:00:00,0.0\r\n2025-07-23 00:00:01,42.0\r\n");
    EXPECT_EQ(run.progress, (std::vector<int>{100, 100}));
}

}  // namespace
