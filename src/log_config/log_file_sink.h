#pragma once

#include "support/writable_file.h"

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>

namespace log_config {

// The log file as a sink: each line goes to the file with one write of its own, under the
// sink's lock, so lines of several threads stay whole. The file is opened by the caller, who
// has made sure it is a regular file; spdlog's own file sink opens by name with fopen, which
// waits for a reader when the name is a FIFO's. A line that cannot be written is reported
// through spdlog's error handler with the system's reason, and logging goes on.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // `name`: how the file is named in the error texts.
    LogFileSink(WritableFile file, std::string name);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    WritableFile file_;
    std::string name_;
};

}  // namespace log_config
