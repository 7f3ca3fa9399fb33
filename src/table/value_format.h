#pragma once

#include <QString>

// Texts of the value and limit cells, apart from the widget.
namespace table_text {

// Digits after the point for a row whose limits span |upper - lower|: wider spans show fewer.
int decimalsForSpan(double upper, double lower);

// A cursor or current value in fixed-point with `decimals` digits; "-" for NaN.
QString valueText(double value, int decimals);

// A value formatted for the row with these limits.
QString rowValueText(double value, double upper, double lower);

// What the refresh writes into a limit, cursor or current cell: the shortest round-trip text.
QString numberText(double value);

// Limits written by the limit copy and the auto scaling: four digits after the point.
QString limitCellText(double value);

// A neighbour row's limit in the "Set Y range from" menu entry: three digits after the point.
QString menuLimitText(double value);

}  // namespace table_text
