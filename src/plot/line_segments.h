#pragma once

// A curve's pixel polyline cut into separate line segments, the form that Qt's raster engine
// strokes quickly at any width (QPainter::drawLines with a solid pen). Dashed pens are cut into
// their dashes here, so that they take the same quick way.

#include <QLineF>
#include <QPointF>
#include <QVector>

// Consecutive point pairs of `points`; a point with a NaN coordinate breaks the line.
void solid_segments(const QVector<QPointF>& points, QVector<QLineF>& out);

// The "on" pieces of `pattern` (alternating dash and gap lengths in pixels, starting with a
// dash) laid along `points`; the pattern runs on across vertices and starts again after a
// break. A pattern without positive length of at least one pixel draws solid.
void dashed_segments(const QVector<QPointF>& points, const QVector<qreal>& pattern,
                     QVector<QLineF>& out);
