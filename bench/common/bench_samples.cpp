/*
 * Generates the benchmark samples on the server in one INSERT ... SELECT over the cross join of
 * tag and second series. The time it returns includes the VACUUM ANALYZE.
 */
#include "bench_samples.h"

#include <string>

namespace bench {

double loadRawSamples(const BenchDb& db, int tags, qint64 start, qint64 seconds)
{
    const double t0 = nowSeconds();
    // Row count is tags × (seconds + 1), e.g. 2 tags × 3 h gives 21602 rows.
    db.exec("INSERT INTO tsdata (time_stamp, tag_id, value, value_quality) "
            "SELECT to_timestamp(" + std::to_string(start) + " + s), t, "
            "  CASE WHEN (s + t) % 5003 = 0 THEN NULL "
            "       ELSE 50 + 20 * sin((s + 600 * t) / 900.0) + random() END, "
            "  CASE WHEN (7 * s + t) % 997 = 0 THEN 0 WHEN (s + t) % 1009 = 0 THEN NULL ELSE 192 END "
            "FROM generate_series(1, " + std::to_string(tags) + ") t, generate_series(0, " +
            std::to_string(seconds) + ") s");
    db.exec("VACUUM ANALYZE tsdata");
    return nowSeconds() - t0;
}

}  // namespace bench
