#include "plot/dash_pattern.h"

#include <cmath>

namespace {

// Widest pen that Qt's raster engine draws with its cosmetic line stroker, which lays the
// pattern in pixels whatever the width and draws no caps; wider pens go through the path
// stroker, which scales the pattern by the width.
constexpr qreal COSMETIC_STROKER_MAX_WIDTH_PX = 1.0;
// Shortest repeat cut into dashes; a shorter one would make pieces below a pixel.
constexpr qreal MIN_PERIOD_PX = 1.0;

bool cosmeticStroker(qreal widthPx) { return widthPx <= COSMETIC_STROKER_MAX_WIDTH_PX; }

}  // namespace

QVector<qreal> laid_dash_pattern(const QPen& pen, qreal widthPx)
{
    if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen)
        return {};
    QVector<qreal> pattern = pen.dashPattern();  // in units of the pen's width
    if (pattern.size() < 2 || pattern.size() % 2 != 0)
        return {};
    const qreal unit = cosmeticStroker(widthPx) ? 1.0 : widthPx;
    for (qreal& v : pattern) {
        v *= unit;
        if (!(v >= 0))
            return {};
    }
    return dash_period(pattern) >= MIN_PERIOD_PX ? pattern : QVector<qreal>();
}

QVector<qreal> inked_dash_pattern(const QPen& pen, qreal widthPx)
{
    QVector<qreal> pattern = laid_dash_pattern(pen, widthPx);
    // Square and round caps reach half the width beyond each end of a dash.
    const qreal caps =
        cosmeticStroker(widthPx) || pen.capStyle() == Qt::FlatCap ? 0.0 : widthPx;
    for (int i = 0; i < pattern.size(); ++i) {
        pattern[i] += i % 2 == 0 ? caps : -caps;
        if (!(pattern[i] > 0))
            return {};
    }
    return pattern;
}

qreal dash_period(const QVector<qreal>& pattern)
{
    qreal period = 0;
    for (qreal v : pattern)
        period += v;
    return period;
}

bool in_dash(qreal place, const QVector<qreal>& pattern, qreal period)
{
    qreal left = std::fmod(place, period);
    if (left < 0)
        left += period;
    for (int i = 0; i < pattern.size(); ++i) {
        if (left < pattern[i])
            return i % 2 == 0;
        left -= pattern[i];
    }
    return false;
}
