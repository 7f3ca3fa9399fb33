#pragma once

#include <QString>

namespace log_config {

// Configures spdlog's default logger from the section "logging" of an INI file:
//   level = debug | info | warning | warn | error | critical   (any letter case)
//   file  = path of a log file, appended to, written besides the console (stderr);
//           a relative path is taken from the working directory; missing directories are
//           created.
// A missing file, section or key means console only at info, silently. Nothing here stops
// the program: an unreadable or malformed file means console only at info (a FIFO, device or
// folder counts as unreadable and is never waited on); a bad level means
// info (the file is still used); a log file that cannot be opened, or is no regular file (a
// FIFO, device or folder, never waited on), means console only at info.
// In each of these cases exactly one warning saying why is logged after the set-up.
// Lines look like "2024-05-01 12:00:00.123 [info] text"; every line is flushed.
// Calling it again replaces the whole configuration. Call it while no other thread logs: the
// spdlog::info() family reads the default logger without a lock.
void setup_logging_from_ini(const QString& path);

// The product version, from project(... VERSION ...) in CMake, e.g. "0.1.0".
QString product_version();

}  // namespace log_config
