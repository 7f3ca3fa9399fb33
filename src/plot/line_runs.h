#pragma once

// A curve's pixel polyline cut into runs: unbroken polylines for Qt's fast 1-pixel cosmetic
// stroker (which draws a run without darkening its joins), or separate segments for its
// wide-line rasteriser. Wide dashed pens are cut into their dashes here, so that they take the
// quick way too.

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QVector>

// The unbroken runs of `points`; a point with a NaN coordinate breaks the line, and runs of
// fewer than two points are left out.
void solid_runs(const QVector<QPointF>& points, QVector<QPolygonF>& out);

// The dashes of `pattern` (alternating dash and gap lengths in pixels, starting with a dash, as
// laid_dash_pattern gives them) laid along `points`, one run per dash; the pattern runs on across
// vertices and starts again after a break. A pattern that is empty, has a negative entry or no
// length draws solid.
void dashed_runs(const QVector<QPointF>& points, const QVector<qreal>& pattern,
                 QVector<QPolygonF>& out);

// The segments of all runs.
void run_segments(const QVector<QPolygonF>& runs, QVector<QLineF>& out);
