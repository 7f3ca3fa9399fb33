// What the log file's sink costs per line. The viewer's sink looks at the log's name before every
// line (one stat), so that it follows a file removed, renamed away or rotated by another viewer,
// and rotates by the file's own size; against it, a sink that only formats each line and writes
// it with one write() of its own, side by side in one run. Also the stat alone. Prints the
// figures and their ratio; never fails on a time.
//
//   bench_log_line [--smoke]     (--smoke: 2000 lines a run instead of 100000)

#include "log_config/log_file_sink.h"
#include "log_config/log_rotation.h"
#include "support/writable_file.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr int kRuns = 3;  // each sink's figure is the least of these, taken in turns

using Clock = std::chrono::steady_clock;

// Formats each line and writes it with one write() of its own, and does nothing else.
class WriteOnlySink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit WriteOnlySink(WritableFile file) : file_(std::move(file)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        file_.write(line.data(), line.size());
    }
    void flush_() override {}

private:
    WritableFile file_;
};

double nanosecondsPer(Clock::duration d, int count)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / count;
}

double nanosecondsPerLine(const spdlog::sink_ptr& sink, int lines)
{
    spdlog::logger logger("", sink);
    logger.set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");  // the viewer's pattern
    const std::string text(80, 'x');
    const auto start = Clock::now();
    for (int i = 0; i < lines; ++i)
        logger.info("{} {}", i, text);
    return nanosecondsPer(Clock::now() - start, lines);
}

double nanosecondsPerStat(const QString& path, int count)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        ::stat(name.constData(), &info);
    return nanosecondsPer(Clock::now() - start, count);
}

}  // namespace

int main(int argc, char** argv)
{
    int lines = 100000;
    if (argc == 2 && std::string(argv[1]) == "--smoke") {
        lines = 2000;
    } else if (argc != 1) {
        std::cerr << "usage: bench_log_line [--smoke]\n";
        return 2;
    }
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::cerr << "no temporary folder\n";
        return 1;
    }
    // Far above what a run writes: no rotation comes into the figures.
    const log_config::LogFileLimits noRotation{std::uint64_t(1) << 40, 1};
    double plain = 1e300;
    double viewers = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const QString plainLog = dir.filePath(QStringLiteral("plain%1.log").arg(run));
        const QString viewersLog = dir.filePath(QStringLiteral("viewer%1.log").arg(run));
        plain = std::min(plain, nanosecondsPerLine(std::make_shared<WriteOnlySink>(
                                                       log_config::openLogFile(plainLog)),
                                                   lines));
        viewers = std::min(viewers, nanosecondsPerLine(std::make_shared<log_config::LogFileSink>(
                                                           log_config::openLogFile(viewersLog),
                                                           viewersLog, "viewer.log", noRotation),
                                                       lines));
        QFile::remove(plainLog);
        QFile::remove(viewersLog);
    }
    const QString named = dir.filePath(QStringLiteral("viewer.log"));
    log_config::openLogFile(named);
    const double statAlone = nanosecondsPerStat(named, lines);

    std::printf("a log line of about 110 bytes to its file, %d lines a run, least of %d runs\n",
                lines, kRuns);
    std::printf("  %-40s %8.0f ns\n", "(a) format and write", plain);
    std::printf("  %-40s %8.0f ns\n", "(b) the viewer's sink", viewers);
    std::printf("  %-40s %8.0f ns   ratio b/a %.2f\n", "    what it adds", viewers - plain,
                viewers / plain);
    std::printf("  %-40s %8.0f ns\n", "the look at the name alone (stat)", statAlone);
    return 0;
}
