/*
 * Logs one info line for an aligned read that ran longer than one second. The line splits the
 * call's total into the SQL phase and the time spent after it building arrays, and gives the tag
 * count, the time count and their product as the point count.
 */
#include "shared/series_timing.h"

#include "support/text_format.h"

#include <spdlog/spdlog.h>

#include <string>

namespace series_load::detail {
namespace {

std::string ms(double seconds) { return textfmt::fixedText(seconds * 1000, 1).toStdString(); }

}  // namespace

void logIfSlow(const char* function, const CallTimes& t, qint64 nTags, const char* countName,
               qint64 nTimes)
{
    // The comparison is negated, so a NaN difference also returns early. Exactly 1.000 s logs
    // nothing; 1.0004 s gives 1000.4 ms and logs.
    if (!((t.t1_total - t.t0_total) * 1000 > 1000))
        return;
    spdlog::info("[{}] | total: {} ms | SQL: {} ms | arrays: {} ms | tags: {} | {}: {} | points: {}",
                 function, ms(t.t1_total - t.t0_total), ms(t.t1_sql - t.t0_sql),
                 ms(t.t1_total - t.t1_sql), nTags, countName, nTimes, nTags * nTimes);
}

}  // namespace series_load::detail
