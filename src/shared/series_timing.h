#pragma once

// The one timing line the aligned reads write for a slow call (internal to series_load).

#include <QtGlobal>

namespace series_load::detail {

// Clock readings of one call, in seconds (series_clock.h).
struct CallTimes {
    double t0_total = 0.0;
    double t0_sql = 0.0;
    double t1_sql = 0.0;
    double t1_total = 0.0;
};

// Writes "[<function>] | total: T ms | SQL: S ms | arrays: A ms | tags: N | <countName>: M |
// points: N*M" at info level when the total is strictly above 1000 ms (times as ".1f").
void logIfSlow(const char* function, const CallTimes& t, qint64 nTags, const char* countName,
               qint64 nTimes);

}  // namespace series_load::detail
