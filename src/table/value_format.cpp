#include "table/value_format.h"

#include "support/text_format.h"
#include "table/table_constants.h"

#include <cmath>

namespace table_text {

int decimalsForSpan(double upper, double lower)
{
    const double span = std::fabs(upper - lower);
    for (const auto& line : table_const::SPAN_PRECISION)
        if (span > line.span_above)  // false for NaN, which falls through to the finest
            return line.decimals;
    return table_const::FINEST_DECIMALS;
}

QString valueText(double value, int decimals)
{
    if (std::isnan(value))
        return QString::fromLatin1(table_const::NO_VALUE_TEXT);
    return textfmt::fixedText(value, decimals);
}

QString rowValueText(double value, double upper, double lower)
{
    return valueText(value, decimalsForSpan(upper, lower));
}

QString numberText(double value)
{
    return textfmt::shortestNumberText(value);
}

QString limitCellText(double value)
{
    // Qt's own text (ties away from zero, 0.0000 for negative zero): the cell is read back as
    // the stored limit, so the text decides the value.
    return QString::number(value, 'f', table_const::LIMIT_CELL_DECIMALS);
}

QString menuLimitText(double value)
{
    return textfmt::fixedText(value, table_const::MENU_LIMIT_DECIMALS);
}

}  // namespace table_text
