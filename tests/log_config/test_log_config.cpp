/*
 * Checks log_config's setup from an INI file and its log file sink: which level and file the
 * [logging] section selects, the line format on the console and in the file, the one warning for
 * bad values, appending, reconfiguring, whole lines under threads, rotation by size with a bounded
 * set of rotated files, following the name when the file is moved or replaced, failed rotations, a
 * long-held lock and a disk that fills mid-line. Each test captures stderr around the setup and
 * its logging, then reads back lines from stderr and from files in a temporary directory and
 * matches them against regexes. Records are numbered lines of fixed length, so the list of numbers
 * found shows what was kept, lost or moved.
 */
#include "log_config/log_config.h"

#include "file_size_limit.h"
#include "log_capture.h"
#include "log_config/log_file_sink.h"
#include "log_config/log_rotation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <cstddef>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using spdlog::level::level_enum;

// Every line written by the configured logger, set-up warnings included, must have this shape:
// time stamp with milliseconds, bracketed level name (spdlog's warn is spelled "warning"), and a
// message that is not empty.
const std::regex kLine(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(trace|debug|info|warning|error|critical)\] .+$)");

// A trailing newline gives no empty last line, and empty text gives no lines at all.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int countContaining(const std::vector<std::string>& lines, const std::string& needle)
{
    // Counts lines holding `needle` anywhere, not only whole lines equal to it.
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

// TearDown names an INI file that is never written, which takes logging back to its defaults with
// no file sink before QTemporaryDir removes the directory.
class LogConfigTest : public ::testing::Test {
protected:
    // Leaves no logger holding a file of the temporary directory.
    void TearDown() override { log_config::setup_logging_from_ini(path("none.ini")); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    std::string stdPath(const QString& name) const { return path(name).toStdString(); }

    // EXPECT rather than ASSERT, so a failed write is recorded but the path is still returned to
    // the caller.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path(name);
    }

    // A missing file gives no lines, so tests can compare its contents with an empty expectation
    // without checking first whether it exists.
    std::vector<std::string> fileLines(const QString& name) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return splitLines(f.readAll().toStdString());
    }

    QTemporaryDir dir_;
};

// One message per level, each marked so that it can be told apart from a set-up warning.
void logEveryLevel()
{
    // Each message carries a "mark-" text, which marksIn and setupWarnings use to tell these lines
    // from the set-up's own.
    spdlog::trace("mark-trace");
    spdlog::debug("mark-debug");
    spdlog::info("mark-info");
    spdlog::warn("mark-warn");
    spdlog::error("mark-error");
    spdlog::critical("mark-critical");
}

// Relies on spdlog's level order trace < debug < info < warn < err < critical: at warn the result
// is mark-warn, mark-error, mark-critical, in that order.
std::vector<std::string> marksAtOrAbove(level_enum level)
{
    const std::pair<level_enum, const char*> all[] = {
        {spdlog::level::trace, "mark-trace"}, {spdlog::level::debug, "mark-debug"},
        {spdlog::level::info, "mark-info"},   {spdlog::level::warn, "mark-warn"},
        {spdlog::level::err, "mark-error"},   {spdlog::level::critical, "mark-critical"},
    };
    std::vector<std::string> marks;
    for (const auto& [l, mark] : all) {
        if (l >= level)
            marks.emplace_back(mark);
    }
    return marks;
}

// Keeps each line from "mark-" to its end, so the time stamp and level drop out and the result
// compares directly with marksAtOrAbove.
std::vector<std::string> marksIn(const std::vector<std::string>& lines)
{
    std::vector<std::string> marks;
    for (const std::string& l : lines) {
        const auto at = l.find("mark-");
        if (at != std::string::npos)
            marks.push_back(l.substr(at));
    }
    return marks;
}

// Set-up warnings: warning lines that are not one of ours.
std::vector<std::string> setupWarnings(const std::vector<std::string>& lines)
{
    std::vector<std::string> found;
    for (const std::string& l : lines) {
        // A line counts as a set-up warning when it is at warning level and carries no mark.
        if (l.find("[warning]") != std::string::npos && l.find("mark-") == std::string::npos)
            found.push_back(l);
    }
    return found;
}

TEST_F(LogConfigTest, LevelAndFileFromIni)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> ini;  // nullopt: no config file at all; "@DIR@" is the temp dir
        level_enum level;
        bool toFile;                    // lines reach @DIR@/app.log
        const char* warning;            // nullptr: no set-up warning; else a text it contains
    };
    const Case cases[] = {
        {"missing file", std::nullopt, spdlog::level::info, false, nullptr},
        {"no logging section", "[database]\nhost = h\n", spdlog::level::info, false, nullptr},
        {"no keys", "[logging]\n", spdlog::level::info, false, nullptr},
        {"upper-case key, mixed-case level", "[logging]\nLEVEL = Warning\n", spdlog::level::warn, false, nullptr},
        {"section name is exact", "[Logging]\nlevel = debug\n", spdlog::level::info, false, nullptr},
        {"debug to file", "[logging]\nlevel = DEBUG\nFile = @DIR@/app.log\n", spdlog::level::debug, true, nullptr},
        {"error to file", "[logging]\nfile = @DIR@/app.log\nlevel = error\n", spdlog::level::err, true, nullptr},
        {"warn", "[logging]\nlevel = warn\nfile = @DIR@/app.log\n", spdlog::level::warn, true, nullptr},
        {"critical", "[logging]\nlevel = Critical\n", spdlog::level::critical, false, nullptr},
        {"file only", "[logging]\nfile = @DIR@/app.log\n", spdlog::level::info, true, nullptr},
        {"bad level", "[logging]\nlevel = verbose\nfile = @DIR@/app.log\n", spdlog::level::info, true, "verbose"},
        // Warned about however high the level.
        {"bad size at level error", "[logging]\nlevel = error\nfile = @DIR@/app.log\nmax_size = big\n",
         spdlog::level::err, true, "max_size \"big\""},
        {"trace is not offered", "[logging]\nlevel = trace\n", spdlog::level::info, false, "trace"},
        {"invalid UTF-8", "[logging]\nlevel = d\xC3\n", spdlog::level::info, false, "UTF-8"},
        {"malformed", "[logging\nlevel = debug\n", spdlog::level::info, false, "line 1"},
        // A file where a directory should be: fails for root too.
        {"log file cannot be opened", "[logging]\nlevel = error\nfile = @DIR@/config.ini/app.log\n",
         spdlog::level::info, false, "config.ini/app.log"},
        // Its name is quoted in part, in our words and in the logging library's alike.
        {"log file name too long", "[logging]\nfile = @DIR@/" + QByteArray(100'000, 'n') + "\n",
         spdlog::level::info, false, " characters)"},
    };
    // Each case deletes app.log and config.ini first, so a file left by the previous case cannot
    // pass for this one's; a case with no INI leaves config.ini missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("app.log"));
        QFile::remove(path("config.ini"));
        if (c.ini)
            write("config.ini", QByteArray(*c.ini).replace("@DIR@", QFile::encodeName(dir_.path())));

        // Capture starts before the setup so the warnings it prints to the console are read too.
        testing::internal::CaptureStderr();
        log_config::setup_logging_from_ini(path("config.ini"));
        const level_enum level = spdlog::default_logger()->level();
        logEveryLevel();
        const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());

        EXPECT_EQ(level, c.level);
        // The console must get exactly the marks at or above the configured level, in order: at
        // critical, only mark-critical.
        EXPECT_EQ(marksIn(console), marksAtOrAbove(c.level));
        for (const std::string& l : console) {
            // Whatever the file holds, a line stays short (and std::regex recurses per character).
            ASSERT_LT(l.size(), 1000u) << l.substr(0, 300);
            EXPECT_TRUE(std::regex_match(l, kLine)) << l;
        }

        const std::vector<std::string> warnings = setupWarnings(console);
        if (c.warning) {
            // Several bad values still give one warning line; the case's text must be part of it.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            // The streamed message is only evaluated when the expectation fails, so front() is
            // never called on an empty vector.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }

        const std::vector<std::string> file = fileLines("app.log");
        // A log file must exist exactly when the case expects lines in it, so a path that cannot
        // be opened must not leave a file behind.
        EXPECT_EQ(QFile::exists(path("app.log")), c.toFile);
        if (c.toFile) {
            EXPECT_EQ(marksIn(file), marksAtOrAbove(c.level));
            // When the file opens, the set-up warning reaches it as well as the console.
            EXPECT_EQ(setupWarnings(file).size(), c.warning ? 1u : 0u);
            for (const std::string& l : file)
                EXPECT_TRUE(std::regex_match(l, kLine)) << l;
        }
    }
}

TEST_F(LogConfigTest, LogFileIsAppendedTo)
{
    // A line from an earlier run already in the file: the setup must append after it rather than
    // truncate.
    write("app.log", "earlier run\n");
    write("config.ini", "[logging]\nfile = " + QFile::encodeName(path("app.log")) + "\n");
    testing::internal::CaptureStderr();
    log_config::setup_logging_from_ini(path("config.ini"));
    spdlog::info("this run");
    // Ends the capture begun above; the console text is not checked here.
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = fileLines("app.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(countContaining(lines, "[info] this run"), 1);
}

TEST_F(LogConfigTest, CallingAgainReplacesTheConfiguration)
{
    write("config.ini", "[logging]\nlevel = debug\nfile = " + QFile::encodeName(path("app.log")) + "\n");
    testing::internal::CaptureStderr();
    log_config::setup_logging_from_ini(path("config.ini"));
    spdlog::debug("first");
    // other.ini is never written, so this call takes logging back to level info with no file,
    // which is why "second" reaches only the console and "dropped", at debug, nowhere.
    log_config::setup_logging_from_ini(path("other.ini"));
    spdlog::debug("dropped");
    spdlog::info("second");
    const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());

    EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::info);
    const std::vector<std::string> file = fileLines("app.log");
    EXPECT_EQ(countContaining(file, "first"), 1);
    EXPECT_EQ(countContaining(file, "second"), 0);
    EXPECT_EQ(countContaining(console, "dropped"), 0);
    EXPECT_EQ(countContaining(console, "second"), 1);
}

TEST_F(LogConfigTest, ConcurrentThreadsWriteWholeLines)
{
    write("config.ini", "[logging]\nfile = " + QFile::encodeName(path("app.log")) + "\n");
    // 8 threads of 2000 lines each, every line naming its thread and index, so 16000 distinct
    // pairs are expected in each output.
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    const std::string payload(60, 'x');

    testing::internal::CaptureStderr();
    log_config::setup_logging_from_ini(path("config.ini"));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &payload] {
            for (int i = 0; i < perThread; ++i)
                spdlog::info("worker {} line {} {}", t, i, payload);
        });
    }
    for (std::thread& w : workers)
        w.join();
    const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());

    // stdio's own locking keeps console lines whole even with unlocked sinks, so also ask for
    // the locked kinds: the unlocked ones share formatter state between threads.
    const auto& sinks = spdlog::default_logger()->sinks();
    // The console sink comes first and the file sink second.
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::stderr_color_sink_mt>(sinks[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::base_sink<std::mutex>>(sinks[1]));

    const std::regex line(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] worker (\d+) line (\d+) x{60}$)");
    // The same checks run on the file's lines and the console's: each line whole, none missing,
    // none twice.
    for (const auto& [where, lines] : {std::make_pair("file", fileLines("app.log")), std::make_pair("console", console)}) {
        SCOPED_TRACE(where);
        ASSERT_EQ(lines.size(), static_cast<size_t>(threads * perThread));
        std::set<std::pair<int, int>> seen;
        for (const std::string& l : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            seen.emplace(std::stoi(m[1]), std::stoi(m[2]));
        }
        // A set of 16000 pairs from 16000 matched lines means no line was lost or duplicated.
        EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
    }
}

TEST_F(LogConfigTest, LogCaptureSeesDefaultLoggerAndRestoresIt)
{
    write("config.ini", "[logging]\nfile = " + QFile::encodeName(path("app.log")) + "\n");
    testing::internal::CaptureStderr();
    log_config::setup_logging_from_ini(path("config.ini"));
    // Kept to check that the capture puts back this very logger, not only one like it.
    const auto configured = spdlog::default_logger();
    {
        LogCapture capture;
        spdlog::debug("connecting to {}", std::string("db"));
        spdlog::warn("retry {} of {}", 1, 3);
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([] {
                for (int i = 0; i < 250; ++i)
                    spdlog::error("worker failed");
            });
        for (std::thread& w : workers)
            w.join();

        const std::vector<LogCapture::Record> records = capture.records();
        // Two lines from this thread plus 4 threads of 250 errors each make 1002.
        ASSERT_EQ(records.size(), 1002u);
        // A record holds only the formatted message: the "{}" arguments are filled in, with no
        // time stamp or level text.
        EXPECT_EQ(records[0], LogCapture::Record(spdlog::level::debug, "connecting to db"));
        EXPECT_EQ(records[1], LogCapture::Record(spdlog::level::warn, "retry 1 of 3"));
        EXPECT_EQ(capture.lines()[1], "retry 1 of 3");
        EXPECT_EQ(capture.count("worker failed"), 1000);
        EXPECT_EQ(capture.count("retry"), 1);
        EXPECT_EQ(capture.count("absent"), 0);
        // Only the levels of the threads' records are checked, as their order across threads is
        // not fixed.
        EXPECT_TRUE(std::all_of(records.begin() + 2, records.end(),
                                [](const LogCapture::Record& r) { return r.first == spdlog::level::err; }));
    }
    EXPECT_EQ(spdlog::default_logger(), configured);
    spdlog::info("after capture");
    testing::internal::GetCapturedStderr();

    const std::vector<std::string> file = fileLines("app.log");
    EXPECT_EQ(countContaining(file, "after capture"), 1);
    // Nothing logged while the capture lived reached the configured file.
    EXPECT_EQ(countContaining(file, "retry"), 0);
    EXPECT_EQ(countContaining(file, "worker failed"), 0);
}

// ---- The log file's size ----------------------------------------------------------------------

// What a line at info holds besides its text: "2024-05-01 12:00:00.123 [info] " and "\n".
constexpr std::size_t kInfoFrameBytes = 31 + 1;
// "record 0042 xxx…": every record's line is this long.
constexpr std::size_t kRecordBytes = kInfoFrameBytes + 12 + 60;
// A record's text is "record " plus four digits, a space and 60 x's, 12 + 60 characters, so with
// the 32-byte frame each line is 104 bytes; numbers stay below 10000 to keep that width.
const std::regex kRecord(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] record (\d{4}) x{60}$)");

void logRecords(int from, int count)
{
    // Numbers are zero-padded to four digits, so every record's line has the same length in the
    // file.
    for (int i = from; i < from + count; ++i)
        spdlog::info("record {:04} {}", i, std::string(60, 'x'));
}

// The numbers of the records in `lines`, each of which must be one whole record.
std::vector<int> recordNumbers(const std::vector<std::string>& lines)
{
    // A line that is not a whole record fails the test and is skipped; std::smatch is empty when
    // nothing matched.
    std::vector<int> numbers;
    for (const std::string& l : lines) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(l, m, kRecord)) << l;
        if (!m.empty())
            numbers.push_back(std::stoi(m[1]));
    }
    return numbers;
}

std::vector<int> numbersFrom(int first, int last)
{
    // Both ends included; numbersFrom(0, -1) is empty, as when no record went to a file.
    std::vector<int> numbers;
    for (int i = first; i <= last; ++i)
        numbers.push_back(i);
    return numbers;
}

std::string fileText(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty text.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Enough of a file to compare without printing megabytes should it be the wrong one.
std::string fileHead(const QString& path)
{
    QFile f(path);
    // Only the first 32 bytes, enough for the short numbers the pre-made rotated files hold.
    return f.open(QIODevice::ReadOnly) ? f.read(32).toStdString() : std::string();
}

qint64 fileSize(const QString& path)
{
    // QFileInfo gives 0 for a file that does not exist.
    return QFileInfo(path).size();
}

int openDescriptors()
{
    // Counts the process's open descriptors through Linux's /proc; only the difference between two
    // counts is used.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    return static_cast<int>(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// What the folder holds, its sub-folders' files included, as paths relative to it.
std::set<std::string> filesUnder(const QString& folder)
{
    std::set<std::string> names;
    const QDir dir(folder);
    // Files only, hidden ones included for ".app", and sub-folders walked for "logs.d/app";
    // folders themselves are not listed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.insert(dir.relativeFilePath(it.next()).toStdString());
    return names;
}

QByteArray limitKeys(qint64 maxSize, int maxFiles)
{
    // The two keys, one per line, ready to follow the file key in the [logging] section.
    return "max_size = " + QByteArray::number(maxSize) + "\nmax_files = " + QByteArray::number(maxFiles) + "\n";
}

// The i-th rotated file of "app.log".
QString rotatedName(int i)
{
    // The number goes before the last extension: rotatedName(3) is "app.3.log".
    return QStringLiteral("app.%1.log").arg(i);
}

class LogFileSizeTest : public LogConfigTest {
protected:
    // An empty folder for the case's log files.
    QDir freshLogs() const
    {
        // Removing and re-creating the folder gives each case an empty one, so no file of an
        // earlier case counts.
        QDir(path("logs")).removeRecursively();
        QDir().mkpath(path("logs"));
        return QDir(path("logs"));
    }

    void setUpLogging(const QDir& logs, const QString& log, const QByteArray& keys)
    {
        // The INI names the log file inside `logs`, followed by any extra keys such as limitKeys'
        // output.
        write("config.ini",
              "[logging]\nfile = " + QFile::encodeName(logs.filePath(log)) + "\n" + keys);
        log_config::setup_logging_from_ini(path("config.ini"));
    }

    // As setUpLogging for app.log, with the logger's errors collected in errors_ rather than
    // printed.
    void setUpCollectingErrors(const QDir& logs, const QByteArray& keys)
    {
        setUpLogging(logs, "app.log", keys);
        errors_.clear();
        // Set after the setup, on the logger it made the default, so that the sink's errors land
        // in errors_ instead of on stderr.
        spdlog::default_logger()->set_error_handler([this](const std::string& e) { errors_.push_back(e); });
    }

    std::vector<std::string> errors_;
};

TEST_F(LogFileSizeTest, RotatesAtTheSizeKeepingTheNewestFiles)
{
    struct Case {
        const char* name;
        const char* log;     // under the case's folder
        int fullFile;        // records in a full file: max_size is their bytes plus `slack`
        int slack;
        int maxFiles;
        int records;
        std::vector<const char*> rotated;  // newest first
    };
    const Case cases[] = {
        {"rotated files beyond max_files are dropped", "app.log", 20, 50, 3, 200,
         {"app.1.log", "app.2.log", "app.3.log"}},
        {"a line that fills the file exactly stays", "app.log", 11, 0, 3, 11, {}},
        {"a line one byte past the size goes to a new file", "app.log", 11, -1, 3, 11, {"app.1.log"}},
        {"fewer rotations than max_files", "app.log", 10, 0, 5, 25, {"app.1.log", "app.2.log"}},
        {"one rotated file", "app.log", 10, 0, 1, 35, {"app.1.log"}},
        {"no extension", "app", 10, 0, 2, 50, {"app.1", "app.2"}},
        {"the last extension", "app.tar.log", 10, 0, 1, 20, {"app.tar.1.log"}},
        {"a leading dot is no extension", ".app", 10, 0, 1, 20, {".app.1"}},
        {"a dot in the folder's name is no extension", "logs.d/app", 10, 0, 1, 20, {"logs.d/app.1"}},
        {"a line longer than the size has a file of its own", "app.log", 0, 50, 2, 5,
         {"app.1.log", "app.2.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir logs = freshLogs();
        // fullFile 20 with slack 50 gives 20 × 104 + 50 = 2130 bytes: twenty records fit and the
        // twenty-first would pass the size. Slack -1 with 11 full records gives 1143, so the
        // eleventh record misses by one byte and rotates.
        const qint64 maxSize = c.fullFile * qint64(kRecordBytes) + c.slack;

        testing::internal::CaptureStderr();
        setUpLogging(logs, c.log, limitKeys(maxSize, c.maxFiles));
        // Counted after the setup, so the log file's own descriptor is in both counts.
        const int descriptors = openDescriptors();
        logRecords(0, c.records);
        // Each rotation closes the file it leaves.
        EXPECT_EQ(openDescriptors(), descriptors);
        const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());
        // The console gets every record whatever the rotation does.
        EXPECT_EQ(recordNumbers(console), numbersFrom(0, c.records - 1));
        EXPECT_TRUE(setupWarnings(console).empty());

        std::set<std::string> expectedFiles{c.log};
        expectedFiles.insert(c.rotated.begin(), c.rotated.end());
        // The folder holds the live file and the expected rotated ones, nothing beyond max_files.
        EXPECT_EQ(filesUnder(logs.path()), expectedFiles);

        // Oldest first, the files hold the newest records whole and in order: all but the
        // full files rotated out.
        std::vector<const char*> oldestFirst(c.rotated.rbegin(), c.rotated.rend());
        oldestFirst.push_back(c.log);
        std::vector<std::string> lines;
        for (const char* name : oldestFirst) {
            const std::vector<std::string> inFile = splitLines(fileText(logs.filePath(name)));
            EXPECT_TRUE(fileSize(logs.filePath(name)) <= maxSize || inFile.size() == 1u) << name;
            lines.insert(lines.end(), inFile.begin(), inFile.end());
        }
        // A size smaller than one record still holds one record per file, so 0 full records count
        // as 1.
        const int perFile = std::max(c.fullFile, 1);
        // The first rotation comes at record perFile, so (records - 1) / perFile rotations: 200
        // records of 20 a file give 9, and with 3 files kept (9 - 3) × 20 = 120 records are
        // dropped, leaving 120 to 199.
        const int rotations = (c.records - 1) / perFile;
        const int dropped = (rotations - std::min(rotations, c.maxFiles)) * perFile;
        EXPECT_EQ(recordNumbers(lines), numbersFrom(dropped, c.records - 1));
    }
}

TEST_F(LogFileSizeTest, AnEarlierRunsLinesCountTowardsTheSize)
{
    struct Case {
        const char* name;
        int earlierBytes;
        qint64 maxSize;
        int records;
        int firstInNewFile;  // the records before it join the earlier lines in app.1.log
    };
    const Case cases[] = {
        {"already past the size: rotated at the first line", 3000, 2000, 3, 0},
        {"below the size: filled up to it", 500, 500 + 10 * qint64(kRecordBytes), 15, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir logs = freshLogs();
        // The earlier bytes end without a newline, so the first record appended to them follows on
        // the same line in the file.
        const std::string earlier(c.earlierBytes, 'e');
        write("logs/app.log", QByteArray::fromStdString(earlier));

        testing::internal::CaptureStderr();
        setUpLogging(logs, "app.log", limitKeys(c.maxSize, 2));
        logRecords(0, c.records);
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(filesUnder(logs.path()), (std::set<std::string>{"app.log", "app.1.log"}));
        const std::string rotated = fileText(logs.filePath("app.1.log"));
        // ASSERT, so a file shorter than the earlier bytes stops here before substr is asked for a
        // position past its end.
        ASSERT_EQ(rotated.substr(0, earlier.size()), earlier);
        // Case one: 3000 bytes already past 2000, so record 0 rotates and app.1.log holds only the
        // earlier bytes; case two: room for exactly records 0 to 9, and record 10 starts app.log.
        EXPECT_EQ(recordNumbers(splitLines(rotated.substr(earlier.size()))), numbersFrom(0, c.firstInNewFile - 1));
        EXPECT_EQ(recordNumbers(fileLines("logs/app.log")), numbersFrom(c.firstInNewFile, c.records - 1));
    }
}

// The limits are seen at work: the log file starts well short of the expected size, a filler
// line after the set-up (and its warning) takes it to one record short, so the first record
// fills it and the second rotates it; the rotated files, numbered in their text, show how many
// move on.
TEST_F(LogFileSizeTest, SizeAndCountFromIniOrDefaultsWithOneWarning)
{
    // 10 << 20 is 10485760 bytes, the value the warning for max_size 0 names.
    constexpr qint64 defaultSize = qint64(10) << 20;
    constexpr int defaultFiles = 5;
    constexpr qint64 kRoom = 1000;  // for the set-up's warning and the filler line's start
    struct Case {
        const char* name;
        QByteArray keys;
        qint64 maxSize;
        int maxFiles;
        std::vector<const char*> warning;  // texts the one set-up warning holds; none: no warning
    };
    const Case cases[] = {
        {"defaults when the keys are missing", "", defaultSize, defaultFiles, {}},
        {"both set", "max_size = 3000\nmax_files = 2\n", 3000, 2, {}},
        {"keys in any letter case, a plus sign", "MAX_SIZE = +4000\nMax_Files = 7\n", 4000, 7, {}},
        {"the most files", "max_files = 1000\n", defaultSize, 1000, {}},
        {"size as text", "max_size = 10MB\n", defaultSize, defaultFiles, {"max_size \"10MB\""}},
        {"size negative", "max_size = -3000\n", defaultSize, defaultFiles, {"max_size \"-3000\""}},
        {"size zero", "max_size = 0\nmax_files = 2\n", defaultSize, 2,
         {"config.ini: [logging] max_size \"0\" is not a whole number from 1 to 1099511627776; using 10485760"}},
        {"size past 1 TiB", "max_size = 1099511627777\n", defaultSize, defaultFiles, {"\"1099511627777\""}},
        {"size past 64 bits", "max_size = 99999999999999999999\n", defaultSize, defaultFiles,
         {"\"99999999999999999999\""}},
        {"files as text", "max_files = five\n", defaultSize, defaultFiles, {"max_files \"five\""}},
        {"files zero", "max_size = 3000\nmax_files = 0\n", 3000, defaultFiles,
         {"config.ini: [logging] max_files \"0\" is not a whole number from 1 to 1000; using 5"}},
        {"files negative", "max_files = -2\n", defaultSize, defaultFiles, {"max_files \"-2\""}},
        {"files past the most", "max_files = 1001\n", defaultSize, defaultFiles, {"max_files \"1001\""}},
        {"both bad", "max_size = big\nmax_files = many\n", defaultSize, defaultFiles,
         {"max_size \"big\"", "max_files \"many\""}},
        {"a bad level besides", "level = loud\nmax_files = many\n", defaultSize, defaultFiles,
         {"level \"loud\"", "max_files \"many\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir logs = freshLogs();
        QFile log(logs.filePath("app.log"));
        // resize fills the file with zero bytes up to 1000 short of the size the case expects,
        // e.g. 2000 bytes for a max_size of 3000.
        ASSERT_TRUE(log.open(QIODevice::WriteOnly) && log.resize(c.maxSize - kRoom));
        log.close();
        // One more rotated file than is kept, each holding its own number as text, shows which
        // files move up and which is left alone.
        for (int i = 1; i <= c.maxFiles + 1; ++i)
            write("logs/" + rotatedName(i), QByteArray::number(i));

        testing::internal::CaptureStderr();
        setUpLogging(logs, "app.log", c.keys);
        // For max_size 3000: 3000 − 104 − 2000 − 32 = 864 filler characters, whose 896-byte line
        // brings the file to 2896, so record 0 fills it to exactly 3000 and record 1 rotates it.
        // Any set-up warning's line is already in the measured size.
        const qint64 filler = c.maxSize - qint64(kRecordBytes) - fileSize(logs.filePath("app.log")) -
                              qint64(kInfoFrameBytes);
        ASSERT_GE(filler, 0);
        spdlog::info("{}", std::string(static_cast<std::size_t>(filler), 'f'));
        logRecords(0, 1);
        const qint64 filled = fileSize(logs.filePath("app.log"));
        // Read before the rotation: app.1.log still holds the pre-made "1".
        const std::string firstBefore = fileHead(logs.filePath(rotatedName(1)));
        logRecords(1, 1);
        const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());

        EXPECT_EQ(filled, c.maxSize);
        EXPECT_EQ(firstBefore, "1");
        EXPECT_EQ(fileSize(logs.filePath(rotatedName(1))), c.maxSize);
        // After the rotation app.log holds only record 1.
        EXPECT_EQ(fileSize(logs.filePath("app.log")), qint64(kRecordBytes));
        for (int i = 2; i <= c.maxFiles + 1; ++i) {
            // Files up to max_files took their predecessor's contents; the one past max_files is
            // outside the kept set and keeps its own number. With max_files 2, app.2.log holds "1"
            // and app.3.log still "3".
            const int moved = i <= c.maxFiles ? i - 1 : i;
            EXPECT_EQ(fileHead(logs.filePath(rotatedName(i))), std::to_string(moved)) << i;
        }

        const std::vector<std::string> warnings = setupWarnings(console);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            // With no warning expected there is nothing more to check for this case.
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // Every listed text must be in the one warning line: two bad keys are reported together,
        // not in two warnings.
        for (const char* text : c.warning)
            EXPECT_NE(warnings[0].find(text), std::string::npos) << warnings[0];
    }
}

// The lines a failure of the log left in its files, and the records apart from them.
struct Told {
    // Error lines the sink wrote into its files.
    std::vector<std::string> failures;
    // Every other line, expected to be a whole record.
    std::vector<std::string> records;
};

Told toldApart(const std::vector<std::string>& lines)
{
    Told told;
    for (const std::string& l : lines)
        (l.find(" [error] ") != std::string::npos ? told.failures : told.records).push_back(l);
    return told;
}

// A rotation that fails is reported at each try, and told in the file before the line that
// tried it. When the name no longer names the file written and what is there cannot be written,
// that is reported once, and the lines go on into the file written so far.
TEST_F(LogFileSizeTest, AFailedRotationLosesNoRecordAndIsReportedOnce)
{
    // "@LOG@" is replaced by the log's full path before comparing; kChange is for a file whose
    // name no longer leads to it.
    constexpr char kRotation[] = "cannot rotate log file \"@LOG@\": ";
    constexpr char kChange[] = "log file \"@LOG@\" was moved, removed or replaced; ";
    struct Case {
        const char* name;
        int maxFiles;
        // Runs after the setup, when the sink already has app.log open; captureless lambdas
        // convert to this pointer type.
        void (*afterSetUp)(const QDir& logs);
        std::vector<const char*> holding;  // the files holding the records, oldest first
        std::set<std::string> entries;     // what the folder holds in the end
        int failures;
        const char* reported;  // how each failure begins
        const char* error;
        int toldInFiles;       // failures told in the files, each in a line of its own
    };
    const Case cases[] = {
        {"the rotated name is a folder", 1,
         [](const QDir& logs) { EXPECT_TRUE(logs.mkpath("app.1.log/kept")); },
         // At records 10, 19, 28, 37 and 46: each try's told line counts towards the next.
         {"app.log"}, {"app.log", "app.1.log"}, 5, kRotation,
         "renaming \"app.log\" to \"app.1.log\" failed (Is a directory); writing on to the old one", 5},
        {"an older rotated name is a folder", 3,
         [](const QDir& logs) { EXPECT_TRUE(logs.mkpath("app.3.log/kept")); },
         // Rotated at 10 and 20; then tried at 30, 39 and 48.
         {"app.2.log", "app.1.log", "app.log"}, {"app.log", "app.1.log", "app.2.log", "app.3.log"}, 3,
         kRotation, "renaming \"app.2.log\" to \"app.3.log\" failed (Is a directory)", 3},
        {"the log's name is now a FIFO's", 1,
         [](const QDir& logs) {
             // The sink keeps writing the renamed file, while its old name now leads to a FIFO
             // that cannot take its place.
             EXPECT_TRUE(QDir(logs).rename("app.log", "moved.log"));
             ASSERT_EQ(::mkfifo(QFile::encodeName(logs.filePath("app.log")).constData(), 0600), 0);
         },
         {"moved.log"}, {"app.log", "moved.log"}, 1, kChange,
         "opening a new \"app.log\" failed (not a regular file but a FIFO)", 0},
        {"the log's name is now a folder's", 1,
         [](const QDir& logs) {
             EXPECT_TRUE(QDir(logs).rename("app.log", "moved.log"));
             EXPECT_TRUE(logs.mkpath("app.log/kept"));
         },
         {"moved.log"}, {"app.log", "moved.log"}, 1, kChange,
         "opening a new \"app.log\" failed (not a regular file but a folder)", 0},
    };
    constexpr int records = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir logs = freshLogs();
        testing::internal::CaptureStderr();
        // 10 × 104 + 50 = 1090 bytes: ten records and part of the next fit in a file.
        setUpCollectingErrors(logs, limitKeys(10 * qint64(kRecordBytes) + 50, c.maxFiles));
        c.afterSetUp(logs);
        logRecords(0, records);
        const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());

        EXPECT_EQ(recordNumbers(console), numbersFrom(0, records - 1));
        std::vector<std::string> lines;
        for (const char* name : c.holding) {
            const std::vector<std::string> inFile = splitLines(fileText(logs.filePath(name)));
            lines.insert(lines.end(), inFile.begin(), inFile.end());
        }
        const Told told = toldApart(lines);
        // Taken together in `holding` order, the files hold all 50 records whole and in order,
        // whatever the failures.
        EXPECT_EQ(recordNumbers(told.records), numbersFrom(0, records - 1));
        std::set<std::string> entries;
        for (const QString& e : logs.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            entries.insert(e.toStdString());
        // Folders and FIFOs are listed too, so the obstacles a case created must still be there.
        EXPECT_EQ(entries, c.entries);

        const std::string reported =
            QString(c.reported).replace("@LOG@", logs.filePath("app.log")).toStdString();
        EXPECT_EQ(errors_.size(), static_cast<std::size_t>(c.failures));
        for (const std::string& e : errors_) {
            // rfind at position 0 returning 0 means the error begins with the expected text.
            EXPECT_EQ(e.rfind(reported, 0), 0u) << e;
            EXPECT_NE(e.find(c.error), std::string::npos) << e;
        }
        // Each failure line told in a file repeats the matching error in order, followed by "; no
        // line lost".
        ASSERT_EQ(told.failures.size(), static_cast<std::size_t>(c.toldInFiles));
        for (std::size_t i = 0; i < told.failures.size(); ++i) {
            EXPECT_TRUE(std::regex_match(told.failures[i], kLine)) << told.failures[i];
            EXPECT_NE(told.failures[i].find("[error] " + errors_[i] + "; no line lost"), std::string::npos)
                << told.failures[i];
        }
    }
}

TEST_F(LogFileSizeTest, ThreadsRotateTheFileWithWholeLines)
{
    constexpr int threads = 4;
    constexpr int perThread = 500;
    constexpr qint64 maxSize = 8000;
    const QDir logs = freshLogs();
    testing::internal::CaptureStderr();
    // max_files 1000 keeps every rotated file, so every line can be found again.
    setUpLogging(logs, "app.log", limitKeys(maxSize, 1000));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                spdlog::info("worker {} line {:03} {}", t, i, std::string(60, 'x'));
        });
    }
    for (std::thread& w : workers)
        w.join();
    testing::internal::GetCapturedStderr();

    // Oldest first; nothing is dropped, as there are fewer than max_files rotations.
    std::vector<QString> oldestFirst;
    const std::set<std::string> files = filesUnder(logs.path());
    // Rotated names are built from the file count, from the highest number, the oldest, down to 1.
    for (int i = static_cast<int>(files.size()) - 1; i >= 1; --i)
        oldestFirst.push_back(logs.filePath(rotatedName(i)));
    oldestFirst.push_back(logs.filePath("app.log"));
    ASSERT_GT(files.size(), 10u);

    const std::regex line(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] worker (\d) line (\d{3}) x{60}$)");
    std::vector<int> next(threads, 0);
    for (const QString& file : oldestFirst) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_LE(fileSize(file), maxSize);
        for (const std::string& l : splitLines(fileText(file))) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            // next[t] is the index expected from thread t; each thread's lines must appear in
            // order across the files, with no gap or repeat.
            EXPECT_EQ(std::stoi(m[2]), next[std::stoi(m[1])]++);
        }
    }
    // Every thread's 500 lines were found.
    EXPECT_EQ(next, std::vector<int>(threads, perThread));
}

// ---- The log follows its name -----------------------------------------------------------------

// Ways the name may stop naming the file written, as people and tools do it.
void removeLog(const QDir& logs)
{
    // Deletes the name while the sink still writes the file it had open.
    EXPECT_TRUE(QFile::remove(logs.filePath("app.log")));
}

void renameLogAway(const QDir& logs)
{
    // The name moves to another in the same folder, and the file goes with it.
    EXPECT_TRUE(QDir(logs).rename("app.log", "app.log-20261215"));
}

void replaceLog(const QDir& logs)
{
    QFile other(logs.filePath("other.log"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_EQ(other.write("another file\n"), 13);
    other.close();
    // std::rename over an existing name puts another file in its place, so the sink's open file
    // has no name left.
    ASSERT_EQ(std::rename(QFile::encodeName(logs.filePath("other.log")).constData(),
                          QFile::encodeName(logs.filePath("app.log")).constData()),
              0);
}

TEST_F(LogFileSizeTest, TheNextLineGoesToTheFileAtTheName)
{
    struct Case {
        const char* name;
        void (*change)(const QDir& logs);
        const char* movedTo;   // where the records before the change are; nullptr: gone
        const char* keptHead;  // what app.log held before the records after the change
    };
    const Case cases[] = {
        {"removed", removeLog, nullptr, ""},
        {"renamed away", renameLogAway, "app.log-20261215", ""},
        {"replaced", replaceLog, nullptr, "another file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir logs = freshLogs();
        testing::internal::CaptureStderr();
        // 10 MiB is far past the ten records logged, so no rotation comes into play.
        setUpCollectingErrors(logs, limitKeys(qint64(10) << 20, 2));
        logRecords(0, 5);
        // Read before the change: the generation must rise by exactly one, one reopening for the
        // new file at the name.
        const std::uint64_t generation = log_config::log_file_generation();
        c.change(logs);
        logRecords(5, 5);
        testing::internal::GetCapturedStderr();

        // As above, front() is only evaluated when errors_ is not empty.
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        EXPECT_EQ(log_config::log_file_generation(), generation + 1);
        const std::string now = fileText(logs.filePath("app.log"));
        // Records after the change come after what the new file already held: nothing for a
        // removed or renamed log, its own line for a replaced one.
        ASSERT_EQ(now.substr(0, std::strlen(c.keptHead)), c.keptHead);
        EXPECT_EQ(recordNumbers(splitLines(now.substr(std::strlen(c.keptHead)))), numbersFrom(5, 9));
        if (c.movedTo) {
            // A removed file, and the file that replaced the log, have no name left to read the
            // first records from, so only a renamed one is checked.
            EXPECT_EQ(recordNumbers(fileLines("logs/" + QString(c.movedTo))), numbersFrom(0, 4));
        }
    }
}

// Two viewers writing one log: one busy, rotating it again and again, one quiet. Each file stays
// within the size but for one line, the set within its bound, and the quiet one's lines after
// the busy one's rotations are in the newest file, not in one rotated out of the set.
TEST_F(LogFileSizeTest, TwoWritersOfOneLogKeepItsBound)
{
    constexpr qint64 maxSize = 20000;
    constexpr int maxFiles = 2;
    const QDir logs = freshLogs();
    const QString log = logs.filePath("app.log");
    const auto writer = [&](const char* name) {
        // Each writer opens the file itself and has a sink of its own, as two programs would,
        // sharing nothing but the path; the pattern matches kLine's format.
        auto sink = std::make_shared<log_config::LogFileSink>(
            log_config::openLogFile(log), log, name, log_config::LogFileLimits{maxSize, maxFiles});
        auto logger = std::make_shared<spdlog::logger>(name, sink);
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        return logger;
    };
    const auto busy = writer("busy");
    const auto quiet = writer("quiet");
    std::thread busyThread([&] {
        // "busy 0000 " with 60 x's and "quiet 0000 " with 59 are both 70 characters, 102 bytes a
        // line with the frame.
        for (int i = 0; i < 3000; ++i)
            busy->info("busy {:04} {}", i, std::string(60, 'x'));
    });
    for (int i = 0; i < 100; ++i)
        quiet->info("quiet {:04} {}", i, std::string(59, 'x'));
    busyThread.join();
    // These five quiet lines come after every busy rotation, so they must land in the newest
    // app.log.
    for (int i = 100; i < 105; ++i)
        quiet->info("quiet {:04} {}", i, std::string(59, 'x'));

    const std::regex line(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] (busy|quiet) (\d{4}) x{59,60}$)");
    qint64 total = 0;
    std::vector<std::string> newest;
    for (const std::string& name : filesUnder(logs.path())) {
        SCOPED_TRACE(name);
        const QString file = logs.filePath(QString::fromStdString(name));
        // One line past the size is allowed; kRecordBytes, 104, covers a 102-byte line.
        EXPECT_LE(fileSize(file), maxSize + qint64(kRecordBytes));
        total += fileSize(file);
        for (const std::string& l : splitLines(fileText(file)))
            EXPECT_TRUE(std::regex_match(l, line)) << l;
    }
    EXPECT_EQ(filesUnder(logs.path()), (std::set<std::string>{"app.log", "app.1.log", "app.2.log"}));
    // With 2 rotated files plus the live one, at most 3 × (20000 + 104) bytes stay on disk.
    EXPECT_LE(total, (maxFiles + 1) * (maxSize + qint64(kRecordBytes)));
    const std::vector<std::string> last = fileLines("logs/app.log");
    ASSERT_GE(last.size(), 5u);
    // The last five lines of app.log must be quiet 0100 to quiet 0104, in order.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(last[last.size() - 5 + i].find("quiet 0" + std::to_string(100 + i)), std::string::npos)
            << last[last.size() - 5 + i];
}

// Another program may hold a lock on the log file for long (an export into it, say). A rotation
// waits for another viewer's rotation, a few renames, but not for that: the lines go on into the
// file, the rotation is told as failed, and it is done once the lock has gone.
TEST_F(LogFileSizeTest, ALockHeldLongOnTheLogHoldsUpNoLine)
{
    const QDir logs = freshLogs();
    setUpCollectingErrors(logs, limitKeys(2000, 2));
    // Held in an optional so that reset() can drop the lock before the logging thread is joined.
    std::optional<WritableFile> holder(WritableFile::open(logs.filePath("app.log"), 0));
    ASSERT_TRUE(holder->lockForWriting());

    std::promise<void> logged;
    std::future<void> done = logged.get_future();
    // 40 records of 104 bytes pass the 2000-byte size near record 19, so a rotation is tried while
    // the lock is held.
    std::thread logging([&] {
        logRecords(0, 40);
        logged.set_value();
    });
    // Waits at most 30 seconds, so logging that blocks on the lock fails the test instead of
    // hanging it.
    const bool inTime = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    holder.reset();  // lets a waiting rotation go on, so that the thread ends
    logging.join();
    // Checked only after the join, so the thread never outlives the locals it uses.
    ASSERT_TRUE(inTime) << "the lines waited for the lock";
    const std::vector<std::string> lines = fileLines("logs/app.log");
    std::vector<std::string> records;
    // Only record lines: the failure told in the file is an error line of its own.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(records),
                 [](const std::string& l) { return l.find("] record ") != std::string::npos; });
    EXPECT_EQ(recordNumbers(records), numbersFrom(0, 39));
    EXPECT_GE(countContaining(lines, "cannot rotate"), 1) << "told in the file";
    ASSERT_FALSE(errors_.empty());
    EXPECT_NE(errors_.front().find("cannot rotate"), std::string::npos) << errors_.front();

    // A failed rotation is tried again another size's worth of lines later.
    logRecords(40, 25);
    EXPECT_TRUE(QFileInfo::exists(logs.filePath("app.1.log"))) << "rotated once the lock had gone";
}

// A disk that fills part-way through a line, then has room again: what was written of the line
// is cut back, the lines that could not be written are counted, and the count is told in the
// file with the first line written again.
TEST_F(LogFileSizeTest, APartWrittenLineIsCutBackAndTheLossTold)
{
    const QDir logs = freshLogs();
    testing::internal::CaptureStderr();
    setUpCollectingErrors(logs, limitKeys(qint64(10) << 20, 2));
    logRecords(0, 3);
    // Ignored, so a write past the limit returns EFBIG instead of ending the process.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    {
        // Room for 40 bytes more: record 3's 104-byte line is written in part, then fails; the
        // limit ends with this scope, before records 7 to 9.
        const FileSizeLimit full(static_cast<rlim_t>(fileSize(logs.filePath("app.log")) + 40));
        logRecords(3, 4);
    }
    std::signal(SIGXFSZ, previousSignal);
    logRecords(7, 3);
    testing::internal::GetCapturedStderr();

    const std::string tooLarge = std::strerror(EFBIG);
    // One error for each of records 3, 4, 5 and 6, none written.
    ASSERT_EQ(errors_.size(), 4u);
    EXPECT_EQ(errors_[0], "cannot write log file \"" + logs.filePath("app.log").toStdString() + "\": " + tooLarge);
    const Told told = toldApart(fileLines("logs/app.log"));
    // The part of record 3 that reached the disk was cut back, so each remaining line is a whole
    // record.
    EXPECT_EQ(recordNumbers(told.records), (std::vector<int>{0, 1, 2, 7, 8, 9}));
    ASSERT_EQ(told.failures.size(), 1u);
    EXPECT_TRUE(std::regex_match(told.failures[0], kLine)) << told.failures[0];
    // The failure is told once, naming its error and the four lines lost.
    EXPECT_NE(told.failures[0].find("[error] " + errors_[0] + "; 4 lines lost"), std::string::npos)
        << told.failures[0];
}

TEST(ProductVersion, IsTheProjectVersion)
{
    // KV_EXPECTED_VERSION is a compile definition; the version must also be three dot-separated
    // numbers.
    EXPECT_EQ(log_config::product_version(), QStringLiteral(KV_EXPECTED_VERSION));
    EXPECT_TRUE(std::regex_match(log_config::product_version().toStdString(), std::regex(R"(\d+\.\d+\.\d+)")));
}

}  // namespace
