/*
 * Widget-free helpers for the time cursor: reading row values at a time, clamping, wheel steps,
 * the date label's left edge and the time handed to the zoom entries. None of them keeps state;
 * each result comes from its arguments alone.
 */
#include "plot/cursor_rules.h"

#include "plot/plot_constants.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<QVector<double>> cursor_values(double cursor, const GraphData& graph,
                                             const std::vector<TableDatum>& rows)
{
    const std::vector<qint64>& times = graph.time_array;
    // Both ends count as inside: a cursor exactly on the first or last time stamp still reads
    // values.
    if (times.empty() || cursor < static_cast<double>(times.front()) ||
        cursor > static_cast<double>(times.back()))
        return std::nullopt;
    // This assumes time_array is sorted ascending. Example: times {10, 20, 30} with cursor 15 give
    // index 1, the sample at 20; cursor 20 gives index 1 too.
    const auto it = std::lower_bound(times.begin(), times.end(), cursor,
                                     [](qint64 t, double c) { return static_cast<double>(t) < c; });
    const auto index = static_cast<std::size_t>(it - times.begin());

    QVector<double> values(MAXLINE, std::numeric_limits<double>::quiet_NaN());
    // Rows past MAXLINE are ignored; with fewer rows, the tail of the vector stays NaN.
    const int rowCount = std::min<int>(MAXLINE, static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount; ++row) {
        const ColumnView column = graph.get_data(rows[row].DBID);
        // A column shorter than the time array leaves that row NaN instead of reading past it.
        if (index < column.size())
            values[row] = column[index];
    }
    return values;
}

double clamp_to_range(double pos, double lower, double upper)
{
    if (pos < lower)
        return lower;
    if (pos > upper)
        return upper;
    return pos;
}

double wheel_target(double current, int delta, int step_sec, double lower, double upper)
{
    const double step = delta / plot_const::WHEEL_NOTCH_DELTA;
    return clamp_to_range(current + step * step_sec, lower, upper);
}

int step_for_unit(const QString& unit)
{
    const QString u = unit.toLower();
    if (u == QLatin1String("sec"))
        return 1;
    if (u == QLatin1String("min"))
        return 60;
    if (u == QLatin1String("hour"))
        return 3600;
    if (u == QLatin1String("day"))
        return 86400;
    // Unknown units fall back to one second per notch.
    return 1;
}

int date_label_left(double cursor_px, int label_width, int window_width)
{
    // Example: label 100 wide, window 800: a cursor at 30 gives 30, at 780 gives 680, at 400 gives
    // 350.
    const double half = label_width / 2.0;
    double left;
    if (cursor_px < half)
        left = cursor_px;
    else if (cursor_px > window_width - half)
        left = cursor_px - label_width;
    else
        left = cursor_px - half;
    // A cursor far outside the widget must not overflow the conversion.
    return static_cast<int>(std::trunc(std::clamp(left, -1e9, 1e9)));
}

qint64 cursor_zoom_time(double cursor)
{
    // Kept inside qint64 so that the conversion is defined for any position.
    constexpr double limit = 9.0e18;
    // Example: 1000.7 truncates to 1000 and gives 1001; -0.5 truncates to 0 and gives 1.
    return static_cast<qint64>(std::trunc(std::clamp(cursor, -limit, limit))) + 1;
}
