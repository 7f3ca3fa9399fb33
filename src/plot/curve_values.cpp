/*
 * Maps samples into the plot's fixed vertical scale. normalised_value places one value, and
 * normalised_points pairs each time stamp with its mapped sample, giving the QCPGraphData a graph
 * is filled with.
 */
#include "plot/curve_values.h"

#include "plot/plot_constants.h"

#include <algorithm>
#include <cmath>

double normalised_value(double v, double lower, double upper)
{
    if (std::isnan(v))
        return v;
    if (v > upper)
        return plot_const::ABOVE_VIEW;
    if (v < lower)
        return plot_const::BELOW_VIEW;
    if (v == upper)
        return plot_const::VIEW_TOP;
    if (v == lower)
        return plot_const::VIEW_BOTTOM;
    // Only reached with lower < v < upper, so the divisor is positive. Example with VIEW_TOP 100:
    // lower 0, upper 50, v 25 gives 2 × 25 = 50.
    return (plot_const::VIEW_TOP / (upper - lower)) * (v - lower);
}

QVector<QCPGraphData> normalised_points(const std::vector<qint64>& times, ColumnView column,
                                        double lower, double upper)
{
    // Taking the shorter length keeps the loop inside both arrays.
    const std::size_t n = std::min(times.size(), column.size());
    QVector<QCPGraphData> points(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
        points[static_cast<int>(i)] = QCPGraphData(static_cast<double>(times[i]),
                                                   normalised_value(column[i], lower, upper));
    }
    return points;
}
