#pragma once

#include "log_config/log_rotation.h"
#include "support/writable_file.h"

#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace log_config {

// The log file as a sink: each line goes to the file with one write of its own, under the
// sink's lock, so lines of several threads stay whole. The file is opened by the caller, who
// has made sure it is a regular file; spdlog's own file sink opens by name with fopen, which
// waits for a reader when the name is a FIFO's.
// A line that would take the file past the limits' size rotates it first (rotateLogFiles), under
// the same lock; a file already past it is rotated at its first line. A line longer than the
// size gets a file of its own. A line that cannot be written, or a rotation that fails, is
// reported through spdlog's error handler with the system's reason, and logging goes on: after a
// failed rotation the line goes to the file written so far.
// Marks that the log's lines now go to a new file (log_file_generation in log_config.h).
void note_new_log_file() noexcept;

class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // `file` is the one at `path`; `name`: how the file is named in the error texts.
    LogFileSink(WritableFile file, QString path, std::string name, LogFileLimits limits);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    // Empty, or why the rotation failed.
    std::string rotate();

    WritableFile file_;
    QString path_;
    std::string name_;
    LogFileLimits limits_;
    std::uint64_t size_;  // of the file written, as far as this sink has seen it grow
};

}  // namespace log_config
