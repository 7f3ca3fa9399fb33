#pragma once

#include "log_config/log_rotation.h"
#include "support/writable_file.h"

#include <QByteArray>
#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace log_config {

// Marks that the log's lines now go to a new file (log_file_generation in log_config.h).
void note_new_log_file() noexcept;

// How soon a change of file that failed is tried again.
constexpr std::chrono::seconds kFollowRetry{1};

// The log file as a sink: each line goes to the file with one write of its own, under the
// sink's lock, so lines of several threads stay whole. The file is opened by the caller, who
// has made sure it is a regular file; spdlog's own file sink opens by name with fopen, which
// waits for a reader when the name is a FIFO's.
// Before each line the sink looks at its name (one stat, which also gives the size): when the
// name no longer names the file written (removed, renamed away, replaced, rotated by another
// viewer writing the same log), the line goes to the file there now, made when missing.
// Something there that is no regular file is never written: that is reported once, the lines go
// on into the old file, and the name is tried again every kFollowRetry. A line that would take
// the file past the limits' size rotates it first (rotateLogFiles); the size is the file's own,
// so that viewers sharing the log keep its bound. A line longer than the size gets a file of its
// own. A write that fails part-way is cut back while nothing follows it in the file, or else the
// next line starts a line of its own. A failed write, rotation or change of file is reported
// through spdlog's error handler with the system's reason, and once the file at the name can be
// written again, one line there says what failed and how many lines were lost; logging goes on:
// after a failed rotation the line goes to the file written so far, and the next try comes
// another size's worth of lines later.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // `file` is the one at `path`; `name`: how the file is named in the error texts.
    LogFileSink(WritableFile file, QString path, std::string name, LogFileLimits limits);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    // Failures of the log not yet told in its file.
    struct Trouble {
        std::string what;  // the first failure; empty: none
        std::uint64_t linesLost = 0;
        std::uint64_t linesToTheOldFile = 0;
    };

    // Goes on to the file at the name, rotated when `lineBytes` more would take it past the
    // size. Empty, or a failure not reported yet.
    std::string keepToTheName(std::size_t lineBytes);
    std::string follow();
    // Whether a file of `size` bytes is rotated before a line of `lineBytes`.
    bool rotationDue(std::uint64_t size, std::size_t lineBytes) const;
    std::string rotate(std::uint64_t size, std::size_t lineBytes);
    void useFile(WritableFile file);
    // Throws FileWriteError; what a failed write left of the line is cut back where it can be.
    void writeLine(const char* data, std::size_t n);
    void cutBack(std::size_t written, bool lineWasOpen);
    void noteTrouble(const std::string& what);
    // The line telling the trouble, written before `msg`'s while the file at the name is written.
    void tellTrouble(const spdlog::details::log_msg& msg);

    WritableFile file_;
    QString path_;
    QByteArray nativePath_;
    std::string name_;
    LogFileLimits limits_;
    std::uint64_t rotateAbove_;   // raised past a failed rotation until the next try
    std::string followFailure_;   // while the file at the name cannot be written; reported
    std::chrono::steady_clock::time_point nextFollowTry_;
    bool lineOpen_ = false;  // the file ends inside a line of ours that could not be cut back
    Trouble trouble_;
};

}  // namespace log_config
