/*
 * Operations on the shared row list that the table calls: finding tagged rows, swapping two rows
 * and clearing a row's tag. A row counts as tagged only when its DBID is zero or more. Clearing
 * sets DBID to -1, empties the name and description, sets the cursor and current values to NaN and
 * restores the default limits.
 */
#include "table/row_ops.h"

#include "table/table_constants.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace table_rows {
namespace {

bool inside(const Rows& rows, int row)
{
    return row >= 0 && row < static_cast<int>(rows.size());
}

}  // namespace

bool isValidRow(const TableDatum& row)
{
    return row.DBID >= 0;
}

bool anyValidRow(const Rows& rows)
{
    return std::any_of(rows.begin(), rows.end(), isValidRow);
}

int prevValidRow(const Rows& rows, int current)
{
    // Starts just above current, clamped to the list size: current 0 gives -1 at once, and current
    // past the end searches from the last row.
    for (int r = std::min(current, static_cast<int>(rows.size())) - 1; r >= 0; --r)
        if (isValidRow(rows[static_cast<std::size_t>(r)]))
            return r;
    return -1;
}

int nextValidRow(const Rows& rows, int current, int rowCount)
{
    const int end = std::min(rowCount, static_cast<int>(rows.size()));
    // Starts one below current (from 0 if current is negative) and stops at the smaller of
    // rowCount and the list size.
    for (int r = std::max(current + 1, 0); r < end; ++r)
        if (isValidRow(rows[static_cast<std::size_t>(r)]))
            return r;
    return -1;
}

bool swapRows(Rows& rows, int row1, int row2)
{
    if (!inside(rows, row1) || !inside(rows, row2))
        return false;
    std::swap(rows[static_cast<std::size_t>(row1)], rows[static_cast<std::size_t>(row2)]);
    return true;
}

void clearTag(TableDatum& row)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    row.DBID = -1;
    row.TagName = QString();
    row.Description = QString();
    row.Cursor = nan;
    row.Current = nan;
    row.UpperLimit = table_const::DEFAULT_UPPER_LIMIT;
    row.LowerLimit = table_const::DEFAULT_LOWER_LIMIT;
}

void deleteRow(TableDatum& row)
{
    clearTag(row);
    // Deleting also makes the row shown again, whereas clearTag alone leaves Show as it was.
    row.Show = true;
}

int lineStyleIndex(Qt::PenStyle style)
{
    const auto it = std::find(LINE_STYLES.begin(), LINE_STYLES.end(), style);
    return it == LINE_STYLES.end() ? -1 : static_cast<int>(it - LINE_STYLES.begin());
}

}  // namespace table_rows
