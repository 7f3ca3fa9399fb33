#pragma once

// The monotonic clock behind the retrieval timing lines, replaceable so that tests can make a
// call "take" exactly 1000.0 or 1000.1 ms.

namespace series_load {

// Seconds on a monotonic scale with sub-millisecond resolution.
using MonotonicClock = double (*)();

// The installed clock's reading (std::chrono::steady_clock unless replaced).
double monotonic_seconds();

// Installs `clock` (nullptr: back to steady_clock) and returns the one it replaces.
// Meant for tests: install before the calls that read it, not while other threads read it.
MonotonicClock set_monotonic_clock(MonotonicClock clock);

}  // namespace series_load
