#include "log_config/log_file_sink.h"

#include <spdlog/common.h>

#include <atomic>

#include <utility>

namespace log_config {
namespace {

std::atomic<std::uint64_t> g_logFileGeneration{0};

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
      name_(std::move(name)),
      limits_(limits),
      size_(static_cast<std::uint64_t>(file_.info().st_size))
{
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const std::string rotationProblem =
        size_ > 0 && size_ + line.size() > limits_.maxSize ? rotate() : std::string();
    try {
        file_.write(line.data(), line.size());
    } catch (const FileWriteError& e) {
        throw spdlog::spdlog_ex("cannot write log file " + name_ + ": " + e.what());
    }
    size_ += line.size();
    // Only now, so that the line is in the file before the error handler hears of the failure.
    if (!rotationProblem.empty())
        throw spdlog::spdlog_ex(rotationProblem);
}

std::string LogFileSink::rotate()
{
    try {
        file_ = rotateLogFiles(path_, limits_.maxFiles, file_.info());
        size_ = static_cast<std::uint64_t>(file_.info().st_size);
        note_new_log_file();
        return {};
    } catch (const LogRotationError& e) {
        // The next try comes after another file's worth of lines, not at every line, which would
        // repeat the renames and the report each time.
        size_ = 0;
        return "cannot rotate log file " + name_ + ": " + e.what() + "; writing on to the old one";
    }
}

// Every line is with the system once written; there is nothing of ours to flush.
void LogFileSink::flush_() {}

}  // namespace log_config
