#pragma once

// A curve's pixel polyline cut into runs: unbroken polylines for Qt's fast 1-pixel cosmetic
// stroker (which draws a run without darkening its joins), or separate segments for its
// wide-line rasteriser. Dashed pens are cut into their dashes here, so that every pen style
// takes one of these two quick ways.

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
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

// The pixel columns covered by a run stroked `halfWidth` pixels either side of its path (bevel
// joins, no caps), appended to `out`: one rectangle per column from x to x + 1 (x an integer),
// spanning the mean of the stroke's vertical cross-sections across the column; columns outside
// [clipLeft, clipRight] are left out. Filled with antialiasing, they draw a line with more points
// than pixels as the stroker does, at a fraction of the cost.
void column_spans(const QPolygonF& run, qreal halfWidth, qreal clipLeft, qreal clipRight,
                  QVector<QRectF>& out);

// The columns column_spans gives for `run`, keeping only those whose place along the run falls
// in a dash of `pattern` (as for dashed_runs, starting at the run's start): the place is the arc
// length at the middle of the run's path through the column. On a line with more points than
// pixels this draws the dashes at the cost of a solid line.
void dashed_column_spans(const QPolygonF& run, const QVector<qreal>& pattern, qreal halfWidth,
                         qreal clipLeft, qreal clipRight, QVector<QRectF>& out);

// The segments of all runs.
void run_segments(const QVector<QPolygonF>& runs, QVector<QLineF>& out);
