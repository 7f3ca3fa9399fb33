#include "shared/series_load.h"

#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

namespace {

int localOffsetAt(qint64 epochSec)
{
    // tzset() so a changed TZ is seen; localtime_r alone need not re-read it.
    tzset();
    const std::time_t t = static_cast<std::time_t>(epochSec);
    std::tm local{};
    if (!localtime_r(&t, &local))
        throw std::out_of_range("cannot read the local time zone's offset");
    return static_cast<int>(local.tm_gmtoff);
}

bool inDateRange(qint64 epochUs)
{
    return epochUs >= vontrel::kMinEpochUs && epochUs <= vontrel::kMaxEpochUs;
}

}  // namespace

vontrel::AwareDateTime ts_to_aware_at(double ts, qint64 now_epoch_sec)
{
    const auto outOfRange = [ts] {
        return std::out_of_range("timestamp out of range for a date-time: " + std::to_string(ts));
    };
    // Whole seconds first, then the fraction rounded to the microsecond (ties to even), so a
    // large ts loses no precision in a multiplication by 1e6.
    if (!std::isfinite(ts) || ts < -62135596800.0 - 1.0 || ts > 253402300799.0 + 1.0)
        throw outOfRange();
    double whole = 0.0;
    const double frac = std::modf(ts, &whole);
    const qint64 micros = static_cast<qint64>(std::nearbyint(frac * 1e6));
    vontrel::AwareDateTime out;
    out.epoch_us = static_cast<qint64>(whole) * 1000000 + micros;
    out.offset_sec = localOffsetAt(now_epoch_sec);
    // The local reading must be a date-time of years 1..9999 too.
    if (!inDateRange(out.epoch_us) ||
        !inDateRange(out.epoch_us + static_cast<qint64>(out.offset_sec) * 1000000))
        throw outOfRange();
    return out;
}

vontrel::AwareDateTime ts_to_aware(double ts)
{
    return ts_to_aware_at(ts, static_cast<qint64>(std::time(nullptr)));
}
