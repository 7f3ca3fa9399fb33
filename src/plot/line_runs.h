#pragma once

// A curve's pixel polyline cut into runs: unbroken polylines for Qt's fast 1-pixel cosmetic
// stroker (which draws a run without darkening its joins), or separate segments for its
// wide-line rasteriser. Dashed pens are cut into their dashes here, so that every pen style
// takes one of these two quick ways.

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QVector>

// The unbroken runs of `points`; a point with a NaN coordinate breaks the line, and runs of
// fewer than two points are left out.
void solid_runs(const QVector<QPointF>& points, QVector<QPolygonF>& out);

// The dashes of `pattern` (alternating dash and gap lengths in pixels, starting with a dash)
// laid along `points`, one run per dash; the pattern runs on across vertices and starts again
// after a break. A pattern without positive length of at least one pixel draws solid.
void dashed_runs(const QVector<QPointF>& points, const QVector<qreal>& pattern,
                 QVector<QPolygonF>& out);

// The run moved one pixel across its main direction, point by point (right where the segment
// into the point is steep, down where it is flat). Stroked beside the run with 1-pixel pens,
// it makes a 2-pixel line.
QPolygonF twin_run(const QPolygonF& run);

// The segments of all runs.
void run_segments(const QVector<QPolygonF>& runs, QVector<QLineF>& out);
