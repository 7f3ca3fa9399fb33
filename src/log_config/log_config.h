#pragma once

#include <QString>

#include <cstdint>

namespace log_config {

// Configures spdlog's default logger from the section "logging" of an INI file:
//   level     = debug | info | warning | warn | error | critical   (any letter case)
//   file      = path of a log file, appended to, written besides the console (stderr);
//               a relative path is taken from the working directory; missing directories are
//               created.
//   max_size  = bytes the log file may reach, 1 to 1099511627776 (1 TiB); default 10485760
//               (10 MiB)
//   max_files = rotated log files kept besides the one written, 1 to 1000; default 5
// A line that would take the log file past max_size first rotates it as spdlog's rotating file
// sink does, with the same names: "viewer.log" becomes "viewer.1.log", an earlier
// "viewer.1.log" becomes "viewer.2.log" and so on, the one past max_files is replaced, and a new
// "viewer.log" is begun. So the log takes at most (max_files + 1) x max_size bytes on disk,
// 60 MiB by default; only a line longer than max_size, alone in its file, makes one larger.
// The size is the file's own, so several viewers writing one log keep that bound together (a
// line of one may take a file past max_size by that line); their rotations take turns (a lock
// on the file rotated), so none moves the files on a second time.
// Before each line the log looks whether its name still names the file written (one stat);
// when the file was removed, renamed away (as by logrotate), replaced or rotated by another
// viewer, the line goes to the file at the name, made when missing. What is there instead that
// is no regular file is never written: the lines go on into the old file meanwhile.
// A write that fails part-way through a line is cut back (unless another writer's line follows
// it; then the next line starts a line of its own), so the file holds whole lines.
// A failed write, rotation or change of file is reported on the console and, once the file at
// the name can be written again, in one line there saying what failed and how many lines were
// lost. After a failed rotation the file written so far grows on until the next try, another
// max_size of lines later. 0 is outside both ranges: a file of size 0 holds no line, and keeping
// no earlier file would drop the lines just before each rotation, those most often looked for.
// A missing file, section or key means console only at info, silently. Nothing here stops
// the program: an unreadable or malformed file means console only at info (a FIFO, device or
// folder counts as unreadable and is never waited on); a bad level means info (the file is
// still used); a max_size or max_files that is no whole number in its range means its default
// (the file is still used); a log file that cannot be opened, or is no regular file (a FIFO,
// device or folder, never waited on), means console only at info.
// In each of these cases exactly one warning saying why is logged after the set-up, one for
// all of them together, whatever the configured level.
// Lines look like "2024-05-01 12:00:00.123 [info] text"; every line is flushed.
// Calling it again replaces the whole configuration. Call it while no other thread logs: the
// spdlog::info() family reads the default logger without a lock.
void setup_logging_from_ini(const QString& path);

// Counts the log files begun since the process started: it changes whenever the log's lines
// start going to a new file (a rotation, or the file at the log's name after it was removed,
// renamed away or replaced). What was logged before such a change may since have been rotated
// out of the kept files, so an error whose trace was logged under an earlier count is logged
// whole again. 0 while no file has been begun besides the first.
std::uint64_t log_file_generation() noexcept;

// The product version, from project(... VERSION ...) in CMake, e.g. "0.1.0".
QString product_version();

}  // namespace log_config
