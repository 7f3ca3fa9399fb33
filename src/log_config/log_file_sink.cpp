#include "log_config/log_file_sink.h"

#include <spdlog/common.h>

#include <utility>

namespace log_config {

LogFileSink::LogFileSink(WritableFile file, std::string name)
    : file_(std::move(file)), name_(std::move(name))
{
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    try {
        file_.write(line.data(), line.size());
    } catch (const FileWriteError& e) {
        throw spdlog::spdlog_ex("cannot write log file " + name_ + ": " + e.what());
    }
}

// Every line is with the system once written; there is nothing of ours to flush.
void LogFileSink::flush_() {}

}  // namespace log_config
