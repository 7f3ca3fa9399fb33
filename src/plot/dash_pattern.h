#pragma once

// The dashes a pen really draws on Qt's raster engine, as lengths along the line in device
// pixels, so that a curve cut into dashes by our own code looks like one Qt stroked.

#include <QPen>
#include <QVector>

// The alternating dash and gap lengths (starting with a dash) that Qt lays along a line drawn
// by `pen` `widthPx` device pixels wide, before the dashes get the pen's caps; empty for a solid
// style or a repeat shorter than a pixel.
QVector<qreal> laid_dash_pattern(const QPen& pen, qreal widthPx);

// The same with the caps' length: the dashes and gaps that show. Empty also where the caps close
// the gaps.
QVector<qreal> inked_dash_pattern(const QPen& pen, qreal widthPx);

// The length of one repeat of `pattern`.
qreal dash_period(const QVector<qreal>& pattern);

// Whether `place`, a length along the line from where `pattern` starts, falls in a dash.
bool in_dash(qreal place, const QVector<qreal>& pattern, qreal period);
