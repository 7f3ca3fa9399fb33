/*
 * Turns a row's stored colour, style and width into a cosmetic QPen, replacing any value out of
 * range, and widens the curve of the hovered row.
 */
#include "plot/curve_pen.h"

#include "plot/plot_constants.h"

#include <QColor>

#include <algorithm>
#include <limits>

QPen curve_pen(const QString& color, int style, int width)
{
    QColor c(color);
    if (!c.isValid())
        c = Qt::black;
    // The check compares Qt::PenStyle's numeric values, so CustomDashLine and unknown numbers fall
    // back to solid.
    const bool knownStyle = style >= Qt::NoPen && style <= Qt::DashDotDotLine;
    QPen pen(c);
    pen.setStyle(knownStyle ? static_cast<Qt::PenStyle>(style) : Qt::SolidLine);
    pen.setWidth(std::clamp(width, plot_const::MIN_PEN_WIDTH_PX, plot_const::MAX_PEN_WIDTH_PX));
    pen.setCosmetic(true);
    return pen;
}

int curve_width(int line_width, bool hovered)
{
    if (!hovered)
        return line_width;
    // The sum is formed in qint64 so that a width near the int maximum cannot overflow before it
    // is capped.
    const qint64 wide = std::max<qint64>(qint64(line_width) + plot_const::HOVER_EXTRA_WIDTH_PX,
                                         plot_const::HOVER_MIN_WIDTH_PX);
    return static_cast<int>(std::min<qint64>(wide, std::numeric_limits<int>::max()));
}
