#pragma once

#include "support/float_matrix.h"

#include <optional>

// Display limits that fit a curve into one band of the plot height, apart from the widget.
namespace table_scale {

struct LimitRange {
    double upper;
    double lower;
};

// The finite data (NaN and infinities left out) fill bands numerator_start..numerator_end of
// `denominator` equal bands counted from the top, with 5 % of the range added at both ends; a
// flat curve is centred in a span of 2. nullopt for fewer than five samples (NaN and infinities
// counted) or no finite one.
std::optional<LimitRange> autoScaleRange(const ColumnView& data, int denominator,
                                         int numerator_start, int numerator_end);

}  // namespace table_scale
