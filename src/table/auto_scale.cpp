/*
 * Computes display limits for one column of samples from its finite minimum and maximum, so a
 * curve fills a chosen share of the plot height; a flat curve gets a fixed span and the result is
 * widened by a margin at both ends.
 */
#include "table/auto_scale.h"

#include "table/table_constants.h"

#include <algorithm>
#include <cmath>

namespace table_scale {

std::optional<LimitRange> autoScaleRange(const ColumnView& data, int denominator,
                                         int numerator_start, int numerator_end)
{
    // The count includes NaN and infinite samples, so five NaNs pass here and are then refused by
    // the check on `any`.
    if (data.size() < static_cast<std::size_t>(table_const::AUTO_SCALE_MIN_SAMPLES))
        return std::nullopt;
    bool any = false;
    double mn = 0.0;
    double mx = 0.0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double v = data[i];
        // An infinite sample would make the limits NaN and hide the curve.
        if (!std::isfinite(v))
            continue;
        if (!any) {
            mn = mx = v;
            any = true;
        } else {
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
    }
    if (!any)
        return std::nullopt;
    double span = mx - mn;
    // All finite samples are equal: mn moves down by half of FLAT_CURVE_SPAN, so the value sits
    // midway in [mn, mn + span].
    if (span == 0.0) {
        mn -= table_const::FLAT_CURVE_SPAN / 2.0;
        span = table_const::FLAT_CURVE_SPAN;
    }
    // With mn 0, span 10, denominator 4, numerator_start 1 and numerator_end 2: lower = 0 - 2 * 10
    // = -20, upper = 0 + 1 * 10 = 10, before the margin.
    double lower = mn - (denominator - numerator_end) * span;
    double upper = mn + numerator_start * span;
    const double margin = table_const::AUTO_SCALE_MARGIN * (upper - lower);
    lower -= margin;
    upper += margin;
    return LimitRange{upper, lower};
}

}  // namespace table_scale
