#pragma once

// The log file's rotation by size, named as spdlog's rotating file sink names its files, so that
// they look familiar: "viewer.log" is followed by "viewer.1.log", "viewer.2.log" and so on,
// newest first. spdlog's sink itself opens by name with fopen, which waits on a FIFO; every file
// opened here goes through WritableFile::open instead.

#include "support/writable_file.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace log_config {

struct LogFileLimits {
    std::uint64_t maxSize = std::uint64_t(10) << 20;  // bytes the written file may reach
    int maxFiles = 5;                                 // rotated files kept besides it
};

// A step of a rotation failed; the text says which, with the system's reason.
class LogRotationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The index-th rotated file of `path`: the index goes before the file name's last extension,
// "logs/app.log" -> "logs/app.2.log"; a name without one gets it at the end, "logs/app" ->
// "logs/app.2", ".app" -> ".app.2", "logs.d/app" -> "logs.d/app.2".
QString rotatedLogName(const QString& path, int index);

// The log file at `path`, appended to, made when missing; only a regular file is taken.
WritableFile openLogFile(const QString& path);

// openLogFile for a file that takes the place of the one written; throws LogRotationError.
WritableFile openNewLogFile(const QString& path);

// Whether a log file of this size is to be rotated now.
using RotationDue = std::function<bool(std::uint64_t size)>;

// Moves the rotated files of `path` one place on (the one at `keptFiles` is replaced), renames
// `path` to the first of them and opens a new log file at `path`, while `path` still names
// `written`, the file being written, and `due` still holds for its size. Several viewers may
// write one log: a rotation holds a lock on the file it rotates (waiting up to a second while
// another writer holds it, then failing) and looks again under it, so a file that another writer has just rotated is not
// moved on a second time; when `path` names another file by then (rotated, removed or replaced),
// that one is opened instead (made when missing; the open refuses it unless it is a regular
// file). Nothing comes back when the size is no longer due. The file being written is never
// closed here, so on a failure its writer can go on with it. Throws LogRotationError.
std::optional<WritableFile> rotateLogFiles(const QString& path, int keptFiles,
                                           const struct stat& written, const RotationDue& due);

}  // namespace log_config
