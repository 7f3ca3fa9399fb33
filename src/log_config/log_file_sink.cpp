#include "log_config/log_file_sink.h"

#include "support/file_kind.h"

#include <QFile>

#include <spdlog/common.h>

#include <sys/stat.h>

#include <atomic>
#include <utility>

namespace log_config {
namespace {

std::atomic<std::uint64_t> g_logFileGeneration{0};

std::string linesText(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

}  // namespace

void note_new_log_file() noexcept
{
    g_logFileGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t log_file_generation() noexcept
{
    return g_logFileGeneration.load(std::memory_order_relaxed);
}

LogFileSink::LogFileSink(WritableFile file, QString path, std::string name, LogFileLimits limits)
    : file_(std::move(file)),
      path_(std::move(path)),
      nativePath_(QFile::encodeName(path_)),
      name_(std::move(name)),
      limits_(limits),
      rotateAbove_(limits.maxSize)
{
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const std::string problem = keepToTheName(line.size());
    if (!problem.empty())
        noteTrouble(problem);
    tellTrouble(msg);
    try {
        writeLine(line.data(), line.size());
    } catch (const FileWriteError& e) {
        const std::string failure = "cannot write log file " + name_ + ": " + e.what();
        noteTrouble(failure);
        ++trouble_.linesLost;
        throw spdlog::spdlog_ex(failure);
    }
    if (!followFailure_.empty())
        ++trouble_.linesToTheOldFile;
    // Only now, so that the line is in the file before the error handler hears of the failure.
    if (!problem.empty())
        throw spdlog::spdlog_ex(problem);
}

std::string LogFileSink::keepToTheName(std::size_t lineBytes)
{
    struct stat named {};
    if (::stat(nativePath_.constData(), &named) != 0 || !sameFile(named, file_.info()))
        return follow();
    followFailure_.clear();
    const auto size = static_cast<std::uint64_t>(named.st_size);
    return rotationDue(size, lineBytes) ? rotate(size, lineBytes) : std::string();
}

bool LogFileSink::rotationDue(std::uint64_t size, std::size_t lineBytes) const
{
    return size > 0 && size + lineBytes > rotateAbove_;
}

std::string LogFileSink::follow()
{
    const auto now = std::chrono::steady_clock::now();
    if (!followFailure_.empty() && now < nextFollowTry_)
        return {};
    try {
        useFile(openNewLogFile(path_));
        return {};
    } catch (const LogRotationError& e) {
        nextFollowTry_ = now + kFollowRetry;
        const std::string failure = "log file " + name_ + " was moved, removed or replaced; " +
                                    e.what() + "; writing on to the old one";
        // Told once, not at every try.
        if (failure == followFailure_)
            return {};
        followFailure_ = failure;
        return failure;
    }
}

std::string LogFileSink::rotate(std::uint64_t size, std::size_t lineBytes)
{
    try {
        const auto stillDue = [this, lineBytes](std::uint64_t now) {
            return rotationDue(now, lineBytes);
        };
        if (auto rotated = rotateLogFiles(path_, limits_.maxFiles, file_.info(), stillDue))
            useFile(std::move(*rotated));
        return {};
    } catch (const LogRotationError& e) {
        // The next try comes after another file's worth of lines, not at every line, which would
        // repeat the renames and the report each time.
        rotateAbove_ = size + limits_.maxSize;
        return "cannot rotate log file " + name_ + ": " + e.what() + "; writing on to the old one";
    }
}

void LogFileSink::useFile(WritableFile file)
{
    file_ = std::move(file);
    rotateAbove_ = limits_.maxSize;
    followFailure_.clear();
    lineOpen_ = false;
    note_new_log_file();
}

void LogFileSink::writeLine(const char* data, std::size_t n)
{
    const bool lineWasOpen = lineOpen_;
    // One write for both, so that no other writer's line comes between.
    std::string ended;
    if (lineWasOpen) {
        ended.reserve(n + 1);
        ended.append(1, '\n').append(data, n);
        data = ended.data();
        n = ended.size();
    }
    try {
        file_.write(data, n);
        lineOpen_ = false;
    } catch (const FileWriteError& e) {
        if (e.written() > 0)
            cutBack(e.written(), lineWasOpen);
        throw;
    }
}

void LogFileSink::cutBack(std::size_t written, bool lineWasOpen)
{
    // Only while the file ends where the failed write stopped: another viewer's line after it
    // must stay.
    try {
        const off_t end = file_.position();
        struct stat now {};
        if (::fstat(file_.descriptor(), &now) == 0 && now.st_size == end) {
            file_.truncate(end - static_cast<off_t>(written));
            lineOpen_ = lineWasOpen;
            return;
        }
    } catch (const FileWriteError&) {
        // Left as it is: the next line begins a line of its own.
    }
    lineOpen_ = true;
}

void LogFileSink::noteTrouble(const std::string& what)
{
    if (trouble_.what.empty())
        trouble_.what = what;
}

void LogFileSink::tellTrouble(const spdlog::details::log_msg& msg)
{
    if (trouble_.what.empty() || !followFailure_.empty())
        return;
    std::string text = trouble_.what;
    if (trouble_.linesLost > 0)
        text += "; " + linesText(trouble_.linesLost) + " lost";
    if (trouble_.linesToTheOldFile > 0)
        text += "; " + linesText(trouble_.linesToTheOldFile) + " went to the old file";
    if (trouble_.linesLost == 0 && trouble_.linesToTheOldFile == 0)
        text += "; no line lost";
    const spdlog::details::log_msg note(msg.logger_name, spdlog::level::err, text);
    spdlog::memory_buf_t line;
    formatter_->format(note, line);
    try {
        writeLine(line.data(), line.size());
        trouble_ = Trouble{};
    } catch (const FileWriteError&) {
        // Told with a later line.
    }
}

// Every line is with the system once written; there is nothing of ours to flush.
void LogFileSink::flush_() {}

}  // namespace log_config
