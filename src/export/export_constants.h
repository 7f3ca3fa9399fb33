#pragma once

#include <QtGlobal>

#include <chrono>

// Limits and pacing of the CSV export.
namespace csv_export {

// Tag ids per database query.
constexpr int MAX_DBID_CHUNK_SIZE = 16;
// Length of a full time block; one block is read, written and reported before the next.
constexpr std::chrono::seconds MAX_TIME_INTERVAL{7200};
// A pause after each query that returned data, so a long export leaves the server room for the
// viewer's own queries.
constexpr bool ENABLE_DB_SLEEP = true;
constexpr std::chrono::milliseconds DB_SLEEP_INTERVAL{100};

// The longest range the export tab accepts (five days).
constexpr qint64 max_duration_seconds = 432000;

// Local time of a row in the export file; also the confirmation's date-time form.
constexpr char EXPORT_TIME_FORMAT[] = "%Y-%m-%d %H:%M:%S";
// Local time of the range end in the proposed file name.
constexpr char FILE_NAME_TIME_FORMAT[] = "%Y%m%d_%H%M%S";

}  // namespace csv_export
