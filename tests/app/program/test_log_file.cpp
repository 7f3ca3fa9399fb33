// The viewer program's log file while the program runs, as users and their tools meet it: the file
// removed or renamed away, its name made a link to a device, its disk full part-way through a
// line, a rotation that fails, a bad [logging] value, and two viewers writing one log. The log
// follows its name, keeps its bound, holds whole lines only, and tells its own failures.

#include "case_name.h"
#include "test_db.h"
#include "viewer_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>

using namespace viewer_run;

namespace {

const QRegularExpression kStamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[)");

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList linesOf(const QString& path)
{
    return readText(path).split('\n', Qt::SkipEmptyParts);
}

// Every line one whole record: a time stamp at its start and nowhere else.
void expectWholeRecords(const QString& path)
{
    for (const QString& line : linesOf(path)) {
        const QRegularExpressionMatch first = kStamp.match(line);
        EXPECT_TRUE(first.hasMatch() && first.capturedStart() == 0) << line.toStdString();
        EXPECT_FALSE(kStamp.match(line, 1).hasMatch()) << "torn: " << line.toStdString();
    }
}

// The count in the line of the log that tells a failure, `told` with the count as its capture,
// which must end the line; -1 without such a line.
int toldCount(const QString& path, const QString& told)
{
    const QRegularExpressionMatch m =
        QRegularExpression(told + "$", QRegularExpression::MultilineOption).match(readText(path));
    EXPECT_TRUE(m.hasMatch()) << readText(path).toStdString();
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The numbers of the driver's lines in the file.
QList<int> driverLines(const QString& path)
{
    QList<int> numbers;
    const QRegularExpression line(R"(\[info\] driver line (\d{4}) x{60}$)");
    for (const QString& l : linesOf(path)) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            numbers << m.captured(1).toInt();
    }
    return numbers;
}

// A folder for the log, apart from the viewers' working folders, and how config.ini names it.
struct LogFolder {
    QTemporaryDir dir;
    QString log = dir.filePath("viewer.log");
    QString rotated(int i) const { return dir.filePath(QStringLiteral("viewer.%1.log").arg(i)); }
    std::string config(const std::string& keys = {}) const
    {
        return "[logging]\nfile = " + log.toStdString() + "\n" + keys;
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
};

// A viewer against `db`, in a working folder of its own, writing the folder's log.
ViewerRun runLogCase(const testdb::ScratchDb& db, const LogFolder& folder, const char* logCase,
                     const std::string& keys = {}, const Settings& more = {})
{
    const QTemporaryDir workDir;
    Settings settings{{"KV_LOG_CASE", logCase}, {"KV_LOG_FILE", folder.log}};
    return runViewer(db, workDir, KV_LOG_FILE_DRIVER, settings << more, folder.config(keys));
}

ViewerRun runLogCase(const LogFolder& folder, const char* logCase, const std::string& keys = {},
                     const Settings& more = {})
{
    return runLogCase(testdb::ScratchDb(), folder, logCase, keys, more);
}

// A case run to its end, which the driver names `result`; the output goes with a failure.
ViewerRun runToEnd(const LogFolder& folder, const char* logCase, const char* result,
                   const std::string& keys = {}, const Settings& more = {})
{
    const ViewerRun run = runLogCase(folder, logCase, keys, more);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(resultOf(run.output, "result"), result) << run.output.toStdString();
    return run;
}

struct NameCase {
    const char* name;
    const char* driverCase;
    const char* movedTo;  // where the file went, if anywhere
};

class LogFollowsItsName : public ::testing::TestWithParam<NameCase> {};

}  // namespace

// The line after the change is in a new file at the name, none of the later ones in the old file.
TEST_P(LogFollowsItsName, TheNextLineGoesToANewFileAtTheName)
{
    const NameCase& c = GetParam();
    const LogFolder folder;
    const ViewerRun run = runToEnd(folder, c.driverCase, "followed");
    const int first = countOf(run.output, "first line after the change");
    const QList<int> inNew = driverLines(folder.log);
    ASSERT_FALSE(inNew.isEmpty());
    EXPECT_EQ(inNew.first(), first);
    if (c.movedTo) {
        const QList<int> inOld = driverLines(folder.dir.filePath(c.movedTo));
        ASSERT_FALSE(inOld.isEmpty());
        EXPECT_EQ(inOld.last(), first - 1);
    }
    expectWholeRecords(folder.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFollowsItsName,
                         ::testing::Values(NameCase{"removed", "remove", nullptr},
                                           NameCase{"renamed away", "rename", "viewer.log.moved"}),
                         [](const auto& info) { return caseNameOf(info); });

// A link to a device put at the name for a while is never written through; the lines go on into
// the old file meanwhile, which the new file tells.
TEST(ViewerLogFile, ALinkToADeviceAtTheNameIsNeverWrittenThrough)
{
    const LogFolder folder;
    const ViewerRun run = runToEnd(folder, "device-link", "followed");
    EXPECT_EQ(run.output.count("opening a new \"viewer.log\" failed (not a regular file but a device)"), 1);
    EXPECT_FALSE(run.output.contains("No space left on device"));
    EXPECT_GE(toldCount(folder.log, R"(\[error\] log file ".*viewer.log" was moved, removed or )"
                                    R"(replaced; opening a new "viewer.log" failed \(not a regular )"
                                    R"(file but a device\); writing on to the old one; (\d+) lines? )"
                                    R"(went to the old file)"),
              4);
    expectWholeRecords(folder.log);
}

// Held since before the change: a link to a device as the log's name at the start.
TEST(ViewerLogFile, ALinkToADeviceAsTheLogAtTheStartIsNeverWrittenThrough)
{
    const LogFolder folder;
    ASSERT_EQ(::symlink("/dev/full", QFile::encodeName(folder.log).constData()), 0);
    const ViewerRun run = runToEnd(folder, "lines", "logged", {}, {{"KV_LOG_LINES", "5"}});
    EXPECT_TRUE(run.output.contains("(not a regular file but a device); logging to the console"));
    EXPECT_FALSE(run.output.contains("No space left on device"));
    EXPECT_EQ(QFileInfo(folder.log).symLinkTarget(), "/dev/full");
    EXPECT_EQ(folder.entries(), QStringList{"viewer.log"});
}

// The disk fills part-way through a line, then has room again: no torn line, and the loss told.
TEST(ViewerLogFile, ADiskFullPartWayLeavesWholeLinesAndTellsTheLoss)
{
    const LogFolder folder;
    const ViewerRun run = runToEnd(folder, "full-disk", "followed");
    expectWholeRecords(folder.log);
    EXPECT_GE(toldCount(folder.log,
                        R"(\[error\] cannot write log file ".*viewer.log": File too large; (\d+) lines lost)"),
              4);
    const int first = countOf(run.output, "first line after the change");
    const QList<int> lines = driverLines(folder.log);
    EXPECT_FALSE(lines.contains(first)) << "logged while the disk was full";
    EXPECT_TRUE(lines.contains(first + 4));
}

TEST(ViewerLogFile, AFailedRotationIsToldInTheLog)
{
    const LogFolder folder;
    ASSERT_TRUE(QDir(folder.dir.path()).mkpath("viewer.1.log/kept"));
    const ViewerRun run = runToEnd(folder, "lines", "logged", "max_size = 3000\nmax_files = 1\n",
                                   {{"KV_LOG_LINES", "100"}});
    const QString failure = "cannot rotate log file \"" + folder.log +
                            "\": renaming \"viewer.log\" to \"viewer.1.log\" failed (Is a "
                            "directory); writing on to the old one";
    EXPECT_TRUE(run.output.contains(failure));
    const QString log = readText(folder.log);
    EXPECT_GE(log.count("[error] " + failure + "; no line lost\n"), 3) << log.toStdString();
    expectWholeRecords(folder.log);
    EXPECT_EQ(driverLines(folder.log).size(), 100);
}

// Exactly one warning for bad [logging] values, whatever the level.
TEST(ViewerLogFile, ABadValueIsWarnedOnceAtAnyLevel)
{
    struct Case {
        const char* name;
        const char* keys;
        const char* warned;
    };
    const Case cases[] = {
        {"at level error", "level = error\nmax_size = big\n", "max_size \"big\""},
        {"at the default level", "max_files = many\n", "max_files \"many\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogFolder folder;
        runToEnd(folder, "lines", "logged", c.keys, {{"KV_LOG_LINES", "1"}});
        QStringList warnings = linesOf(folder.log).filter("[warning]");
        ASSERT_EQ(warnings.size(), 1) << readText(folder.log).toStdString();
        EXPECT_TRUE(warnings[0].contains(c.warned)) << warnings[0].toStdString();
    }
}

namespace {

// The files of the log and what they hold in all; each within the size but for one line.
qint64 expectFilesWithin(const LogFolder& folder, qint64 maxSize, int maxFiles)
{
    qint64 total = 0;
    qint64 longestLine = 0;
    for (int i = 0; i <= maxFiles; ++i)
        for (const QString& line : linesOf(i == 0 ? folder.log : folder.rotated(i)))
            longestLine = std::max<qint64>(longestLine, line.toUtf8().size() + 1);
    for (int i = 0; i <= maxFiles; ++i) {
        const QString file = i == 0 ? folder.log : folder.rotated(i);
        SCOPED_TRACE(file.toStdString());
        EXPECT_LE(QFileInfo(file).size(), maxSize + longestLine);
        expectWholeRecords(file);
        total += QFileInfo(file).size();
    }
    EXPECT_LE(total, (maxFiles + 1) * (maxSize + longestLine));
    return total;
}

}  // namespace

// Held since before the change: one viewer keeps its log within (max_files + 1) x max_size.
TEST(ViewerLogFile, OneViewerKeepsTheBound)
{
    const LogFolder folder;
    runToEnd(folder, "lines", "logged", "max_size = 5000\nmax_files = 2\n", {{"KV_LOG_LINES", "300"}});
    EXPECT_EQ(folder.entries(), (QStringList{"viewer.1.log", "viewer.2.log", "viewer.log"}));
    expectFilesWithin(folder, 5000, 2);
    EXPECT_EQ(driverLines(folder.log).last(), 299);
}

// Two viewers started on one log, one busy and one quiet: the bound holds for both together,
// and the quiet one's lines after the busy one's rotations are in the log, not in a file pushed
// out of the set.
TEST(ViewerLogFile, TwoViewersOnOneLogKeepItsBound)
{
    const LogFolder folder;
    const std::string keys = "max_size = 20000\nmax_files = 2\n";
    const testdb::ScratchDb db;
    ViewerRun busy;
    std::thread busyViewer([&] { busy = runLogCase(db, folder, "busy", keys); });
    const ViewerRun quiet = runLogCase(db, folder, "quiet", keys);
    busyViewer.join();
    SCOPED_TRACE(busy.output.toStdString());
    SCOPED_TRACE(quiet.output.toStdString());
    EXPECT_EQ(busy.exitCode, 0);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(resultOf(busy.output, "result"), "done");
    EXPECT_EQ(resultOf(quiet.output, "result"), "done");
    EXPECT_EQ(folder.entries(), (QStringList{"viewer.1.log", "viewer.2.log", "viewer.log"}));
    std::cout << "=== bytes in the log files: " << expectFilesWithin(folder, 20000, 2) << " ===\n";
    const QString log = readText(folder.log);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(log.contains(QStringLiteral("[info] quiet last line %1 ").arg(i, 4, 10, QLatin1Char('0'))))
            << i;
}
