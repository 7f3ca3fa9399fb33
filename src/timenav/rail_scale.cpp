/*
 * Builds the two coordinate arrays of the rail's piecewise-linear scale. One holds the fixed
 * anchor positions; the other holds the anchor instants, found by moving the reference's local
 * wall clock by each anchor's offset and converting back. interpolate_clamped maps between the two
 * arrays, and swapping them gives the inverse map.
 */
#include "timenav/rail_scale.h"

#include "timenav/local_wall_clock.h"

namespace {

constexpr qint64 US_PER_HOUR = 3600LL * 1'000'000;
constexpr qint64 US_PER_DAY = 24 * US_PER_HOUR;

}  // namespace

RailAnchorValues rail_anchor_positions()
{
    RailAnchorValues positions{};
    for (std::size_t i = 0; i < RAIL_ANCHORS.size(); ++i)
        positions[i] = RAIL_ANCHORS[i].position;
    return positions;
}

RailAnchorValues rail_anchor_times_us(qint64 reference_us)
{
    const qint64 reference_wall_us = wall_clock_us(reference_us);
    RailAnchorValues times{};
    for (std::size_t i = 0; i < RAIL_ANCHORS.size(); ++i) {
        const RailAnchor& anchor = RAIL_ANCHORS[i];
        // Days and hours add on the naive wall-clock scale; for example, -1 day and 0 hours is
        // -86,400,000,000 microseconds.
        const qint64 offset_us =
            anchor.offset_days * US_PER_DAY + anchor.offset_hours * US_PER_HOUR;
        if (offset_us == 0) {
            // The reference itself, not its wall clock read back, which could be ambiguous.
            times[i] = static_cast<double>(reference_us);
            continue;
        }
        // Past anchors take the earlier and future anchors the later of an ambiguous reading's two
        // instants, the one farther from the reference.
        const auto choice = offset_us < 0 ? WallClockChoice::Earlier : WallClockChoice::Later;
        times[i] =
            static_cast<double>(instant_of_wall_clock(reference_wall_us + offset_us, choice));
    }
    return times;
}

double interpolate_clamped(double x, const RailAnchorValues& xs, const RailAnchorValues& ys)
{
    // With both ends clamped, the search below runs only for x strictly inside, and it stops
    // before the last index because x < xs.back().
    if (x <= xs.front())
        return ys.front();
    if (x >= xs.back())
        return ys.back();
    std::size_t i = 0;
    // For example, xs 0, 100, 200 and x 150 stop at i = 1, and the result is ys[1] plus half of
    // ys[2] - ys[1].
    while (x >= xs[i + 1])
        ++i;
    // xs[i] <= x < xs[i + 1]
    return ys[i] + (ys[i + 1] - ys[i]) * ((x - xs[i]) / (xs[i + 1] - xs[i]));
}
