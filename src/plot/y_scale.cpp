/*
 * Builds the y-scale label texts for a range, with the number of decimals chosen from the size of
 * the span.
 */
#include "plot/y_scale.h"

#include "plot/plot_constants.h"
#include "support/text_format.h"

#include <cmath>

int y_scale_decimals(double span)
{
    if (span < 0.01)
        return 4;
    if (span < 0.1)
        return 3;
    if (span < 1)
        return 2;
    if (span < 10)
        return 1;
    return 0;
}

QStringList y_scale_texts(double lower, double upper)
{
    // abs() gives reversed limits the same decimals.
    const int decimals = y_scale_decimals(std::abs(upper - lower));
    const int intervals = plot_const::Y_LABEL_COUNT - 1;
    QStringList texts;
    for (int k = 0; k < intervals; ++k)
        texts.append(textfmt::fixedText(lower + k * (upper - lower) / intervals, decimals));
    // upper is formatted as given rather than computed, so rounding in the step cannot move the
    // top label.
    texts.append(textfmt::fixedText(upper, decimals));
    return texts;
}
