#pragma once

// Conversions between instants and the wall clock of the process's local time zone (TZ), on a
// microsecond scale. A wall-clock reading is held as microseconds on a naive scale: the
// reading's date and time counted as if they were UTC, so that adding days and hours to it is
// plain calendar arithmetic that ignores daylight-saving changes.

#include <QtGlobal>

// Seconds east of UTC that the local zone applies at the instant; 0 when the C library cannot
// convert the instant.
int utc_offset_at(qint64 epoch_sec);

// The naive wall-clock reading of an instant.
qint64 wall_clock_us(qint64 epoch_us);

// Which instant a wall-clock reading stands for when the zone gives it two (a repeated hour)
// or none (a skipped hour).
enum class WallClockChoice { Earlier, Later };

// The instant whose local wall clock reads wall_us. A reading in a repeated hour has two such
// instants; a reading in a skipped hour has none, and then stands for the two instants that
// read wall_us under the offset before and under the offset after the change (02:30 in a
// 02:00 -> 03:00 spring change: 01:30 or 03:30 as the clock shows them). In both cases `choice`
// picks the earlier or the later of the two.
qint64 instant_of_wall_clock(qint64 wall_us, WallClockChoice choice);
