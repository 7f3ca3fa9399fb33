#pragma once

#include "shared/shared_state.h"

#include <vector>

// Operations of the tag table on the shared rows, apart from the widget.
namespace table_rows {

using Rows = std::vector<TableDatum>;

// A row that holds a tag.
bool isValidRow(const TableDatum& row);
bool anyValidRow(const Rows& rows);

// Nearest row above `current` that holds a tag, or -1.
int prevValidRow(const Rows& rows, int current);
// Nearest row below `current` (and below rowCount) that holds a tag, or -1.
int nextValidRow(const Rows& rows, int current, int rowCount);

// Exchanges two rows whole, with all their settings. False (and nothing changed) when either
// index is outside the rows.
bool swapRows(Rows& rows, int row1, int row2);

// Removes the tag and its values and limits; colour, line style and width stay.
void clearTag(TableDatum& row);
// What "Delete row" leaves: the tag cleared and the curve visible again.
void deleteRow(TableDatum& row);

// Index of a pen style in LINE_STYLES, or -1 for a style the table does not offer.
int lineStyleIndex(Qt::PenStyle style);

}  // namespace table_rows
