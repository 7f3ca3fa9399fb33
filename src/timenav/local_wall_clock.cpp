#include "timenav/local_wall_clock.h"

#include "support/text_format.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr qint64 US_PER_SEC = 1'000'000;
constexpr qint64 SEC_PER_DAY = 86'400;

qint64 seconds_floor(qint64 us) { return textfmt::floorDiv(us, US_PER_SEC); }

bool reads_with_offset(qint64 wall_us, int offset_sec)
{
    return utc_offset_at(seconds_floor(wall_us - offset_sec * US_PER_SEC)) == offset_sec;
}

}  // namespace

int utc_offset_at(qint64 epoch_sec)
{
    const std::time_t t = static_cast<std::time_t>(epoch_sec);
    std::tm fields{};
    if (!localtime_r(&t, &fields))
        return 0;
    return static_cast<int>(fields.tm_gmtoff);
}

qint64 wall_clock_us(qint64 epoch_us)
{
    return epoch_us + utc_offset_at(seconds_floor(epoch_us)) * US_PER_SEC;
}

qint64 instant_of_wall_clock(qint64 wall_us, WallClockChoice choice)
{
    // Offsets change at most once within a day on either side of any real zone, and every
    // instant that can read wall_us lies within a day of it, so the offsets a day before and
    // a day after are the only candidates.
    const qint64 wall_sec = seconds_floor(wall_us);
    const int before = utc_offset_at(wall_sec - SEC_PER_DAY);
    const int after = utc_offset_at(wall_sec + SEC_PER_DAY);
    const bool before_reads = reads_with_offset(wall_us, before);
    const bool after_reads = reads_with_offset(wall_us, after);
    if (before_reads != after_reads)
        return wall_us - (before_reads ? before : after) * US_PER_SEC;
    if (before == after)
        return wall_us - before * US_PER_SEC;
    // Repeated hour (both read wall_us) or skipped hour (neither does): a larger offset
    // means an earlier instant.
    const int offset =
        choice == WallClockChoice::Earlier ? std::max(before, after) : std::min(before, after);
    return wall_us - offset * US_PER_SEC;
}
