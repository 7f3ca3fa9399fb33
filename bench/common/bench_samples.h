#pragma once

// The raw samples the database benchmarks read, loaded the same way for each of them.

#include "bench_database.h"

#include <QtGlobal>

namespace bench {

// Inserts `tags` tags (ids 1..tags) of 1 s samples at start, start + 1, ..., start + seconds:
// process-like values with a few NULLs, bad samples and samples of NULL quality; then VACUUM
// ANALYZE. Returns the seconds it took.
double loadRawSamples(const BenchDb& db, int tags, qint64 start, qint64 seconds);

}  // namespace bench
