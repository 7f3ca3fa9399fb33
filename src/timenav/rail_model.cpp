/*
 * Holds the rail's reference instant and a cached position of the current time, and converts
 * between rail positions and instants through the anchor scale, rebuilt around the reference on
 * each call. Every change of the reference also updates split_value_. release_at then uses it to
 * choose between the live display and a fixed window end.
 */
#include "timenav/rail_model.h"

#include "timenav/rail_scale.h"
#include "timenav/timenav_constants.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr qint64 US_PER_SEC = 1'000'000;

}  // namespace

// Members initialise in declaration order, clock_ first, so the clock has been moved in before
// reference_us_ calls it.
RailModel::RailModel(NowClock clock)
    : clock_(std::move(clock)), reference_us_(clock_()), split_value_(RAIL_CENTRE)
{
}

double RailModel::time2slider() const
{
    return interpolate_clamped(static_cast<double>(clock_()), rail_anchor_times_us(reference_us_),
                               rail_anchor_positions());
}

qint64 RailModel::slider2time(int position) const
{
    const double us =
        interpolate_clamped(position, rail_anchor_positions(), rail_anchor_times_us(reference_us_));
    return static_cast<qint64>(std::llround(us));
}

void RailModel::set_to_now()
{
    reference_us_ = clock_();
    split_value_ = RAIL_CENTRE;
}

void RailModel::move_to(qint64 epoch_sec)
{
    // Clamping in seconds before scaling keeps the product within qint64. split_value_ is then
    // taken under the new reference.
    reference_us_ =
        std::clamp(epoch_sec, RAIL_EARLIEST_REFERENCE_SEC, RAIL_LATEST_REFERENCE_SEC) * US_PER_SEC;
    split_value_ = time2slider();
}

qint64 RailModel::release_at(int value)
{
    // Compares against the cached split_value_, not a fresh time2slider, so the position of now is
    // taken as of the last change of the reference.
    if (value > split_value_) {
        set_to_now();
        return BACK_TO_NOW;
    }
    reference_us_ = slider2time(value);
    split_value_ = time2slider();
    return reference_us_ / US_PER_SEC;
}
