// Preloaded into the viewer program, this plays what happens around its log file while the viewer
// runs, and logs numbered lines of its own through the program's logger, one a turn (50 ms),
// moving from stage to stage when a line shows in the log files. Its settings:
//   KV_LOG_CASE   lines: logs KV_LOG_LINES lines and ends;
//                 remove, rename: the log file is removed, or renamed away as a rotation tool
//                 does ("viewer.log" to "viewer.log.moved");
//                 device-link: the log's name becomes a link to /dev/full for a few lines, then
//                 the link is removed;
//                 full-disk: files may grow only 40 bytes more (RLIMIT_FSIZE, the stand-in for a
//                 disk filling up part-way through a line) for four lines, then room again;
//                 busy, quiet: one of two viewers writing one log; the busy one logs many lines
//                 once the quiet one's first shows, then "busy viewer done"; the quiet one logs a
//                 line a turn until that shows, then its five last lines;
//   KV_LOG_FILE   the program's log file, as its config.ini names it (absolute);
//   KV_LOG_LINES  how many lines the case "lines" logs.
// The driver's lines are "driver line 0042 xxx…" ("busy line", "quiet line", "quiet last line").
// At the end it prints what it saw as "=== name: value ===" lines and closes the window.

#include "viewer_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <spdlog/spdlog.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

enum class Stage { Starting, Before, After, Ending };

constexpr qint64 kStageLimitMs = 30000;  // an event that has not come by then will not
constexpr int kLinesBeforeTheChange = 4;
constexpr int kLinesWhileChanged = 4;  // for device-link and full-disk
constexpr int kBusyLines = 3000;
constexpr int kBusyLinesATurn = 300;
constexpr int kQuietLastLines = 5;

const QByteArray g_case = qgetenv("KV_LOG_CASE");
const QString g_log = QString::fromLocal8Bit(qgetenv("KV_LOG_FILE"));

Stage g_stage = Stage::Starting;
QElapsedTimer g_clock;  // since the stage began
int g_next = 0;         // the number of the driver's next line
int g_firstAfterChange = -1;
QString g_result;

void setStage(Stage s)
{
    g_stage = s;
    g_clock.start();
}

// "driver line 0042 xxx…": every line of the driver as long as the next.
void logLine(const char* kind)
{
    spdlog::info("{} line {:04} {}", kind, g_next++, std::string(60, 'x'));
}

QByteArray text(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log and its two newest rotated files, as the program names them.
QByteArray logSet()
{
    const QString stem = g_log.left(g_log.lastIndexOf('.'));
    return text(stem + ".2.log") + text(stem + ".1.log") + text(g_log);
}

QByteArray lineMark(const char* kind, int number)
{
    return QByteArray(kind) + " line " + QByteArray::number(number).rightJustified(4, '0') + " ";
}

void finish(const QString& result)
{
    g_result = result;
    setStage(Stage::Ending);
    std::printf("=== first line after the change: %d ===\n=== result: %s ===\n", g_firstAfterChange,
                qPrintable(g_result));
    std::fflush(stdout);
    QApplication::closeAllWindows();
}

void setFileSizeLimit(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The change the case makes once the log shows the driver's first lines.
void change()
{
    const QByteArray log = QFile::encodeName(g_log);
    g_firstAfterChange = g_next;
    if (g_case == "remove") {
        ::unlink(log.constData());
    } else if (g_case == "rename") {
        ::rename(log.constData(), (log + ".moved").constData());
    } else if (g_case == "device-link") {
        ::symlink("/dev/full", (log + ".link").constData());
        ::rename((log + ".link").constData(), log.constData());
        for (int i = 0; i < kLinesWhileChanged; ++i)
            logLine("driver");
        ::unlink(log.constData());
    } else if (g_case == "full-disk") {
        setFileSizeLimit(static_cast<rlim_t>(text(g_log).size() + 40));
        for (int i = 0; i < kLinesWhileChanged; ++i)
            logLine("driver");
        setFileSizeLimit(RLIM_INFINITY);
    }
}

// The lines logged while the change lasts (device-link, full-disk) are not looked for.
bool lastLineInTheLog()
{
    const int changing = g_case == "device-link" || g_case == "full-disk" ? kLinesWhileChanged : 0;
    return g_next > g_firstAfterChange + changing &&
           text(g_log).contains(lineMark("driver", g_next - 1));
}

void step()
{
    if (!viewer_driver::connectionAccepted())
        return;
    if (g_stage != Stage::Starting && g_stage != Stage::Ending &&
        g_clock.elapsed() > kStageLimitMs)
        return finish(QStringLiteral("timed out"));
    switch (g_stage) {
    case Stage::Starting:
        if (viewer_driver::mainWindow())
            setStage(Stage::Before);
        return;
    case Stage::Before:
        if (g_case == "lines") {
            for (int i = 0; i < 50 && g_next < qEnvironmentVariableIntValue("KV_LOG_LINES"); ++i)
                logLine("driver");
            if (g_next == qEnvironmentVariableIntValue("KV_LOG_LINES"))
                finish(QStringLiteral("logged"));
        } else if (g_case == "busy") {
            if (!logSet().contains("quiet line "))
                return;
            for (int i = 0; i < kBusyLinesATurn; ++i)
                logLine("busy");
            if (g_next < kBusyLines)
                return;
            spdlog::info("busy viewer done");
            finish(QStringLiteral("done"));
        } else if (g_case == "quiet") {
            logLine("quiet");
            if (!logSet().contains("busy viewer done"))
                return;
            g_next = 0;
            for (int i = 0; i < kQuietLastLines; ++i)
                logLine("quiet last");
            finish(QStringLiteral("done"));
        } else if (text(g_log).contains(lineMark("driver", kLinesBeforeTheChange - 1))) {
            change();
            setStage(Stage::After);
        } else {
            logLine("driver");
        }
        return;
    case Stage::After:
        if (lastLineInTheLog())
            return finish(QStringLiteral("followed"));
        logLine("driver");
        return;
    case Stage::Ending:
        return;
    }
}

void startDriving() { viewer_driver::pollFromTheStart(step); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
