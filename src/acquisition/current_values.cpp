/*
 * Fills each table row's current value with the newest non-NaN sample in its tag's column of a
 * float matrix. The lookup goes from the row's DBID through the address map to a column index, and
 * then scans that column backwards. Rows with no column, or whose column holds only NaN, get NaN.
 */
#include "acquisition/current_values.h"

#include <cmath>
#include <limits>

namespace acquisition {

double newest_value(ColumnView column)
{
    // Counting down from size() means an empty column skips the loop and returns NaN.
    for (std::size_t i = column.size(); i > 0; --i) {
        const float v = column[i - 1];
        if (!std::isnan(v))
            return static_cast<double>(v);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void set_newest_values(std::vector<TableDatum>& rows, const std::map<int, int>& address,
                       const FloatMatrix& data)
{
    for (TableDatum& row : rows) {
        const auto it = address.find(row.DBID);
        row.Current = it != address.end() && it->second >= 0
                          ? newest_value(columnOf(data, static_cast<std::size_t>(it->second)))
                          : std::numeric_limits<double>::quiet_NaN();
    }
}

void clear_current_values(std::vector<TableDatum>& rows)
{
    for (TableDatum& row : rows)
        row.Current = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace acquisition
