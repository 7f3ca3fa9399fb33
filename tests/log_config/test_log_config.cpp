#include "log_config/log_config.h"

#include "log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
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

const std::regex kLine(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(trace|debug|info|warning|error|critical)\] .+$)");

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
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

class LogConfigTest : public ::testing::Test {
protected:
    // Leaves no logger holding a file of the temporary directory.
    void TearDown() override { log_config::setup_logging_from_ini(path("none.ini")); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    std::string stdPath(const QString& name) const { return path(name).toStdString(); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path(name);
    }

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
    spdlog::trace("mark-trace");
    spdlog::debug("mark-debug");
    spdlog::info("mark-info");
    spdlog::warn("mark-warn");
    spdlog::error("mark-error");
    spdlog::critical("mark-critical");
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("app.log"));
        QFile::remove(path("config.ini"));
        if (c.ini)
            write("config.ini", QByteArray(*c.ini).replace("@DIR@", QFile::encodeName(dir_.path())));

        testing::internal::CaptureStderr();
        log_config::setup_logging_from_ini(path("config.ini"));
        const level_enum level = spdlog::default_logger()->level();
        logEveryLevel();
        const std::vector<std::string> console = splitLines(testing::internal::GetCapturedStderr());

        EXPECT_EQ(level, c.level);
        EXPECT_EQ(marksIn(console), marksAtOrAbove(c.level));
        for (const std::string& l : console) {
            // Whatever the file holds, a line stays short (and std::regex recurses per character).
            ASSERT_LT(l.size(), 1000u) << l.substr(0, 300);
            EXPECT_TRUE(std::regex_match(l, kLine)) << l;
        }

        const std::vector<std::string> warnings = setupWarnings(console);
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }

        const std::vector<std::string> file = fileLines("app.log");
        EXPECT_EQ(QFile::exists(path("app.log")), c.toFile);
        if (c.toFile) {
            EXPECT_EQ(marksIn(file), marksAtOrAbove(c.level));
            EXPECT_EQ(setupWarnings(file).size(), c.warning ? 1u : 0u);
            for (const std::string& l : file)
                EXPECT_TRUE(std::regex_match(l, kLine)) << l;
        }
    }
}

TEST_F(LogConfigTest, LogFileIsAppendedTo)
{
    write("app.log", "earlier run\n");
    write("config.ini", "[logging]\nfile = " + QFile::encodeName(path("app.log")) + "\n");
    testing::internal::CaptureStderr();
    log_config::setup_logging_from_ini(path("config.ini"));
    spdlog::info("this run");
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
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::stderr_color_sink_mt>(sinks[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::base_sink<std::mutex>>(sinks[1]));

    const std::regex line(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] worker (\d+) line (\d+) x{60}$)");
    for (const auto& [where, lines] : {std::make_pair("file", fileLines("app.log")), std::make_pair("console", console)}) {
        SCOPED_TRACE(where);
        ASSERT_EQ(lines.size(), static_cast<size_t>(threads * perThread));
        std::set<std::pair<int, int>> seen;
        for (const std::string& l : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            seen.emplace(std::stoi(m[1]), std::stoi(m[2]));
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
    }
}

TEST_F(LogConfigTest, LogCaptureSeesDefaultLoggerAndRestoresIt)
{
    write("config.ini", "[logging]\nfile = " + QFile::encodeName(path("app.log")) + "\n");
    testing::internal::CaptureStderr();
    log_config::setup_logging_from_ini(path("config.ini"));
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
        ASSERT_EQ(records.size(), 1002u);
        EXPECT_EQ(records[0], LogCapture::Record(spdlog::level::debug, "connecting to db"));
        EXPECT_EQ(records[1], LogCapture::Record(spdlog::level::warn, "retry 1 of 3"));
        EXPECT_EQ(capture.lines()[1], "retry 1 of 3");
        EXPECT_EQ(capture.count("worker failed"), 1000);
        EXPECT_EQ(capture.count("retry"), 1);
        EXPECT_EQ(capture.count("absent"), 0);
        EXPECT_TRUE(std::all_of(records.begin() + 2, records.end(),
                                [](const LogCapture::Record& r) { return r.first == spdlog::level::err; }));
    }
    EXPECT_EQ(spdlog::default_logger(), configured);
    spdlog::info("after capture");
    testing::internal::GetCapturedStderr();

    const std::vector<std::string> file = fileLines("app.log");
    EXPECT_EQ(countContaining(file, "after capture"), 1);
    EXPECT_EQ(countContaining(file, "retry"), 0);
    EXPECT_EQ(countContaining(file, "worker failed"), 0);
}

TEST(ProductVersion, IsTheProjectVersion)
{
    EXPECT_EQ(log_config::product_version(), QStringLiteral(KV_EXPECTED_VERSION));
    EXPECT_TRUE(std::regex_match(log_config::product_version().toStdString(), std::regex(R"(\d+\.\d+\.\d+)")));
}

}  // namespace
