// The viewer program while its own calls fail: once, for a while, with a message that changes
// each time, at one throw statement reached from different slots, while the error's report
// fails too, while the log rotates, or so badly that the process must end, once or again while
// the box of the first end is open. The error is always logged and shown, every error is in the
// log once (whole or counted), the kept log files hold the trace of every error a repeat line
// names, the program goes on where it can, no more than a few boxes wait, the log grows little,
// and what failed to draw is drawn whole again.

#include "case_name.h"
#include "test_db.h"
#include "viewer_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace viewer_run;

namespace {

// What a case checks besides the error being logged and shown.
enum Check : unsigned {
    kEndsTheProcess = 1u << 0,  // instead of going on: the box shows, then the process ends
    kOneBox = 1u << 1,
    kFewBoxes = 1u << 2,  // the first and at most four more
    kReplotsBehindTheBox = 1u << 3,
    kWidgetPaintedAgain = 1u << 4,
    kPlotWholeAfterExpose = 1u << 5,
    kLogStaysSmall = 1u << 6,
    kEveryErrorTraced = 1u << 7,   // each error thrown is logged with its trace
    kLogRotates = 1u << 8,         // a small log file: the repeats' traces must stay kept
};

struct StormCase {
    const char* name;
    const char* driverSettings;  // "NAME=value" pairs, separated by spaces
    // How the box and the log name the error: a line that is this, or ends with ": " and this.
    const char* named;
    unsigned checks;
    const char* moreLogging = "";  // lines of the [logging] section besides the file
};

class ErrorStorms : public ::testing::TestWithParam<StormCase> {};

constexpr int kMinuteLimitMs = 180000;
constexpr qint64 kMostLogGrowthPerMinute = 20000;
constexpr int kLeastStormSeconds = 60;

Settings driverSettings(const StormCase& c, const QString& settingsFile)
{
    Settings settings{{"KV_SETTINGS_PNG", settingsFile}, {"KV_LOG_FILE", "viewer.log"}};
    for (const QString& pair : QString(c.driverSettings).split(' ', Qt::SkipEmptyParts))
        settings << qMakePair(pair.section('=', 0, 0), pair.section('=', 1));
    return settings;
}

bool names(const QString& text, const QString& named)
{
    for (const QString& line : text.split('\n'))
        if (line == named || line.endsWith(": " + named))
            return true;
    return false;
}

// The records of a log file, each from its line with a time stamp.
QStringList logRecords(const QString& log)
{
    static const QRegularExpression stamp(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[)", QRegularExpression::MultilineOption);
    QStringList records;
    int from = -1;
    for (auto it = stamp.globalMatch(log); it.hasNext();) {
        const int at = it.next().capturedStart();
        if (from >= 0)
            records << log.mid(from, at - from);
        from = at;
    }
    if (from >= 0)
        records << log.mid(from);
    return records;
}

bool loggedAsUnhandled(const QString& log, const QString& named)
{
    for (const QString& record : logRecords(log))
        if (record.section('\n', 0, 0).contains("Unhandled exception") && names(record, named))
            return true;
    return false;
}

bool loggedWithItsTrace(const QString& log, const QString& named)
{
    for (const QString& record : logRecords(log))
        if (record.section('\n', 0, 0).contains("Unhandled exception") &&
            record.contains("\nTraceback (most recent call last):\n") && names(record, named))
            return true;
    return false;
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The log files kept, the older one first (the cases keep at most one rotated file).
QString keptLog(const QTemporaryDir& workDir)
{
    return readFile(workDir.filePath("viewer.1.log")) + readFile(workDir.filePath("viewer.log"));
}

// The errors the driver threw, in order; only those that end the process with `ending`.
QStringList errorsThrown(const QString& output, bool ending = false)
{
    QStringList messages;
    for (auto it = QRegularExpression(R"(^=== error \d+( \(ends the process\))?: (.*) ===$)",
                                      QRegularExpression::MultilineOption)
                       .globalMatch(output);
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!ending || !m.captured(1).isEmpty())
            messages << m.captured(2);
    }
    return messages;
}

const QRegularExpression kRepeatLine(R"(^Unhandled exception repeated (\d+) more times)");
const QRegularExpression kFoldedLine(R"(occurred (\d+) more times while it was open)");

// How many errors the log holds: each record of one, whole or cut short, counts one; each line
// of repeats counts as many as it says.
qint64 errorsLogged(const QString& log)
{
    qint64 errors = 0;
    for (const QString& record : logRecords(log)) {
        const QString first = record.section('\n', 0, 0);
        const QRegularExpressionMatch repeated = kRepeatLine.match(first.section("] ", 1));
        const QRegularExpressionMatch folded = kFoldedLine.match(first);
        if (repeated.hasMatch())
            errors += repeated.captured(1).toLongLong();
        else if (folded.hasMatch())
            errors += folded.captured(1).toLongLong();
        else if (first.contains("Unhandled exception"))
            ++errors;
    }
    return errors;
}

// Every line of repeats in `log` names a kind whose whole record, with its trace, is in `log`.
void expectRepeatsTraced(const QString& log)
{
    QStringList traced;
    const QRegularExpression header(R"(\] Unhandled exception\n(?:.*\n)*\(kind ([0-9a-f]{8})\)\n?$)");
    for (const QString& record : logRecords(log))
        if (const QRegularExpressionMatch m = header.match(record);
            m.hasMatch() && record.contains("Traceback (most recent call last):"))
            traced << m.captured(1);
    int repeatLines = 0;
    for (const QString& record : logRecords(log)) {
        const QString line = record.section('\n', 0, 0).section("] ", 1);
        if (!kRepeatLine.match(line).hasMatch())
            continue;
        ++repeatLines;
        const QRegularExpressionMatch kind =
            QRegularExpression(R"(\(kind ([0-9a-f]{8});)").match(line);
        EXPECT_TRUE(kind.hasMatch() && traced.contains(kind.captured(1)))
            << "no kept trace for: " << line.toStdString();
    }
    EXPECT_GE(repeatLines, 1) << "repeats were counted in the kept files";
}

}  // namespace

TEST_P(ErrorStorms, TheErrorIsReportedAndTheWindowRecovers)
{
    const StormCase& c = GetParam();
    const ShownTags shown;
    ASSERT_TRUE(shown.ready);
    const ViewerRun run = runViewer(
        shown.db, shown.workDir, KV_ERROR_STORM_DRIVER, driverSettings(c, shown.settingsFile),
        "[logging]\nfile = viewer.log\n" + std::string(c.moreLogging),
        c.checks & kLogStaysSmall ? kMinuteLimitMs : kDefaultLimitMs);
    SCOPED_TRACE(run.output.toStdString());
    printResults(run.output);
    const QString log = keptLog(shown.workDir);

    // Logged and shown as it was thrown, whatever else failed.
    const QStringList boxTexts = boxes(run.output);
    ASSERT_FALSE(boxTexts.isEmpty()) << "no box";
    EXPECT_TRUE(names(boxTexts[0], c.named)) << "the first box names the error";
    EXPECT_TRUE(loggedAsUnhandled(log, c.named)) << log.toStdString();

    const QStringList thrown = errorsThrown(run.output);
    ASSERT_FALSE(thrown.isEmpty());
    if (c.checks & kLogRotates) {
        EXPECT_GE(countOf(run.output, "log files begun while the error recurred"), 2);
        expectRepeatsTraced(log);
    } else {
        EXPECT_EQ(errorsLogged(log), thrown.size()) << "each error in the log once";
    }
    if (c.checks & kEveryErrorTraced) {
        for (const QString& error : thrown)
            EXPECT_TRUE(loggedWithItsTrace(log, error)) << error.toStdString();
    }

    if (c.checks & kEndsTheProcess) {
        if (c.checks & kOneBox) {
            EXPECT_EQ(boxTexts.size(), 1) << "no box over the one of the end";
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.output.contains("=== still running ==="));
        const QStringList ends = errorsThrown(run.output, true);
        ASSERT_FALSE(ends.isEmpty());
        EXPECT_TRUE(loggedAsUnhandled(log, ends.last())) << "the last end is logged";
        return;
    }
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("=== still running ==="));
    EXPECT_GE(countOf(run.output, "errors thrown"), 1);
    // A step that is not called where the stand-in can fail it would make the case vacuous.
    EXPECT_EQ(countOf(run.output, "report steps failed"),
              QString(c.driverSettings).contains("KV_REPORT_STEP_FAILS") ? 1 : 0);
    EXPECT_LE(countOf(run.output, "most boxes open at once"), 1);
    EXPECT_EQ(resultOf(run.output, "boxes opened inside a drawing"), "0");
    EXPECT_FALSE(run.output.contains("Recursive repaint detected"));
    EXPECT_FALSE(run.output.contains("called with active painter"));

    const int boxCount = countOf(run.output, "unexpected error boxes");
    if (c.checks & kOneBox) {
        EXPECT_EQ(boxCount, 1);
    }
    if (c.checks & kFewBoxes) {
        EXPECT_LE(boxCount, 5) << "boxes to answer";
    }
    if (c.checks & kReplotsBehindTheBox) {
        EXPECT_EQ(resultOf(run.output, "live view running behind the first box"), "yes");
        EXPECT_GE(countOf(run.output, "replots with new data behind the first box"), 5);
    }
    if (c.checks & kWidgetPaintedAgain) {
        EXPECT_EQ(resultOf(run.output, "widget on screen as a fresh grab before the error"), "yes");
        EXPECT_EQ(resultOf(run.output, "failed widget on screen as a fresh grab"), "yes");
    }
    if (c.checks & kPlotWholeAfterExpose) {
        EXPECT_EQ(resultOf(run.output, "plot after an expose as before the error"), "yes");
    }
    if (c.checks & kLogStaysSmall) {
        const QRegularExpressionMatch growth =
            QRegularExpression(R"(=== log growth while the error recurred: (\d+) bytes in (\d+) s)")
                .match(run.output);
        ASSERT_TRUE(growth.hasMatch());
        EXPECT_GE(growth.captured(2).toInt(), kLeastStormSeconds);
        EXPECT_LT(growth.captured(1).toLongLong(), kMostLogGrowthPerMinute);
        EXPECT_EQ(log.count("Traceback (most recent call last):"), 1) << "one full trace";
        // Every repeat is still counted, in the lines logged now and then and at the end.
        qint64 repeatsCounted = 0;
        for (auto it = QRegularExpression(R"(Unhandled exception repeated (\d+) more times)")
                           .globalMatch(log);
             it.hasNext();)
            repeatsCounted += it.next().captured(1).toLongLong();
        EXPECT_EQ(repeatsCounted, countOf(run.output, "errors thrown") - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorStorms,
    ::testing::Values(
        // A report that fails once, for an error escaping an event handler or caught at a slot.
        StormCase{"event error then naming its frames fails",
                  "KV_FAILING=event KV_REPORT_STEP_FAILS=frames",
                  "an event handler of the window failed", 0},
        StormCase{"event error then naming its type fails",
                  "KV_FAILING=event KV_REPORT_STEP_FAILS=type-name",
                  "an event handler of the window failed", 0},
        StormCase{"event error then formatting its trace runs out of memory",
                  "KV_FAILING=event KV_REPORT_STEP_FAILS=format",
                  "an event handler of the window failed", 0},
        StormCase{"slot error then naming its frames fails",
                  "KV_FAILING=current-values KV_REPORT_STEP_FAILS=frames",
                  "the current values failed to update", 0},
        StormCase{"slot error then naming its type fails",
                  "KV_FAILING=current-values KV_REPORT_STEP_FAILS=type-name",
                  "the current values failed to update", 0},
        StormCase{"slot error then formatting its trace runs out of memory",
                  "KV_FAILING=current-values KV_REPORT_STEP_FAILS=format",
                  "the current values failed to update", 0},
        StormCase{"paint error whose report fails",
                  "KV_FAILING=play-paint KV_REPORT_STEP_FAILS=type-name",
                  "the play button failed to paint", kWidgetPaintedAgain},
        // Errors that recur, or come from inside the plot's update.
        StormCase{"cursor values fail while live with the box held 10 s",
                  "KV_FAILING=cursor-values KV_FIRST_BOX_HOLD_MS=10000",
                  "the cursor values failed to update", kReplotsBehindTheBox},
        StormCase{"per tick error with a varying message and the first box held 10 s",
                  "KV_FAILING=current-values KV_RECURS_MS=10000 KV_VARYING_MESSAGE=1 "
                  "KV_FIRST_BOX_HOLD_MS=10000",
                  "the current values failed to update (#1)", kFewBoxes},
        StormCase{"slot error recurring every second for a minute",
                  "KV_FAILING=current-values KV_RECURS_MS=62000 KV_FIRST_BOX_HOLD_MS=64000",
                  "the current values failed to update", kFewBoxes | kLogStaysSmall},
        StormCase{"slot error recurring while the log rotates",
                  "KV_FAILING=current-values KV_RECURS_MS=10000 KV_FIRST_BOX_HOLD_MS=12000 "
                  "KV_LOG_FILLER_MS=50",
                  "the current values failed to update", kFewBoxes | kLogRotates,
                  "max_size = 20000\nmax_files = 1\n"},
        // One throw statement reached from two slots: the table's, then the timer's own.
        StormCase{"table slot then timer slot fail at one throw",
                  "KV_FAILING=current-values,newest-values KV_FIRST_BOX_HOLD_MS=3000",
                  "the current values failed to update", kEveryErrorTraced},
        // Ends that cannot be survived.
        StormCase{"terminate inside a paint",
                  "KV_FAILING=play-paint KV_THROWN=destructor-while-unwinding",
                  "a destructor failed while an error unwound", kEndsTheProcess},
        StormCase{"terminate inside a replot",
                  "KV_FAILING=curve KV_THROWN=destructor-while-unwinding KV_PAUSED=1",
                  "a destructor failed while an error unwound", kEndsTheProcess},
        StormCase{"terminate again while the box of the first is open",
                  "KV_FAILING=current-values KV_RECURS_MS=30000 KV_VARYING_MESSAGE=1 "
                  "KV_THROWN=runtime-error,runtime-error,through-noexcept "
                  "KV_ENDING_BOX_HOLD_MS=10000",
                  "the current values failed to update (#1)", kEndsTheProcess},
        StormCase{"errors while the box of a terminate is open",
                  "KV_FAILING=current-values KV_RECURS_MS=30000 KV_VARYING_MESSAGE=1 "
                  "KV_THROWN=through-noexcept,runtime-error KV_ENDING_BOX_HOLD_MS=6000",
                  "the current values failed to update (#1)", kEndsTheProcess | kOneBox},
        // Drawings that fail for a while, or once while the live view is paused.
        StormCase{"play button paint fails for 10 s", "KV_FAILING=play-paint KV_RECURS_MS=10000",
                  "the play button failed to paint", kWidgetPaintedAgain},
        StormCase{"period combo box paint fails for 10 s",
                  "KV_FAILING=period-paint KV_RECURS_MS=10000",
                  "the period selector failed to paint", kWidgetPaintedAgain},
        StormCase{"Custom button paint fails for 10 s",
                  "KV_FAILING=custom-paint KV_RECURS_MS=10000",
                  "the Custom button failed to paint", kWidgetPaintedAgain},
        StormCase{"time label fails once while paused", "KV_FAILING=tick-label KV_PAUSED=1",
                  "a time label failed to draw", kPlotWholeAfterExpose},
        StormCase{"curve fails once while paused", "KV_FAILING=curve KV_PAUSED=1",
                  "a curve failed to draw", kPlotWholeAfterExpose},
        // What holds already: one box for one error, shown from the event loop; any thrown
        // type named.
        StormCase{"paint error once", "KV_FAILING=play-paint", "the play button failed to paint",
                  kOneBox | kWidgetPaintedAgain},
        StormCase{"event handler runs out of memory", "KV_FAILING=event KV_THROWN=bad-alloc",
                  "std::bad_alloc", kOneBox},
        StormCase{"event handler throws an int", "KV_FAILING=event KV_THROWN=int", "int",
                  kOneBox}),
    [](const auto& info) { return caseNameOf(info); });
