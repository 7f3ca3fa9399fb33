/*
 * Spreads seven labelled ticks evenly from the first to the last stamp and sets the axis range to
 * match.
 */
#include "plot/time_ticks.h"

#include "plot/plot_constants.h"
#include "support/text_format.h"

#include <cmath>

TimeTicks time_ticks(const std::vector<qint64>& times, qint64 now)
{
    const bool empty = times.empty();
    // Without stamps, for example, now 5000 gives ticks from 4000 to 4999.
    const double first = empty ? static_cast<double>(now - plot_const::FALLBACK_WINDOW_SEC)
                               : static_cast<double>(times.front());
    const double last = empty ? static_cast<double>(now - 1) : static_cast<double>(times.back());

    TimeTicks ticks;
    const int intervals = plot_const::TIME_TICK_COUNT - 1;
    for (int k = 0; k < plot_const::TIME_TICK_COUNT; ++k) {
        // Multiplying before dividing makes the last position exactly `last`.
        const double position = first + k * (last - first) / intervals;
        ticks.positions.append(position);
        // A position may fall between whole seconds, so its label shows the whole second at or
        // before it.
        ticks.labels.append(textfmt::localDateTimeText(static_cast<qint64>(std::floor(position)),
                                                       plot_const::TICK_LABEL_FORMAT));
    }
    ticks.lower = first;
    ticks.upper = last;
    // Equal ends give seven ticks at one place; only the range is widened.
    if (first == last) {
        ticks.lower = first - plot_const::SINGLE_STAMP_HALF_RANGE_SEC;
        ticks.upper = last + plot_const::SINGLE_STAMP_HALF_RANGE_SEC;
    }
    return ticks;
}
