#pragma once

// A curve with more points than its axis has pixels, drawn as one filled span per device pixel
// column: the stroke's look at about the cost of a 1-pixel line, for every pen style.

#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QVector>

// The device pixel columns covered by `run` stroked `halfWidth` pixels either side of its path,
// appended to `out`: one rectangle per column from x to x + 1 (x an integer) spanning the mean
// of the stroke's vertical cross-sections across the column (bevel joins, no caps), widened to
// the path's own reach in it, so that a sample whose excursion fits in one column keeps its full
// height. Columns outside [clipLeft, clipRight] are left out.
//
// With a dash `pattern` (inked_dash_pattern; empty for solid) a column is kept where its place
// along the run (the arc length at the middle of the path's way through it) falls in a dash, and
// always where the path travels further up and down in it than one repeat of the pattern, as the
// stroke's dashes would cover it, or turns back there by more than a pixel: the dashes show where
// the line is flat and no excursion is hidden in a gap.
void column_spans(const QPolygonF& run, qreal halfWidth, const QVector<qreal>& pattern,
                  qreal clipLeft, qreal clipRight, QVector<QRectF>& out);

// `spans` (opaque, one pixel wide, at integer x) cut to the rows from `clipTop` to `clipBottom`
// and split for quick filling: `whole` holds the pixel rows they cover whole, joined across
// adjacent columns, filled without antialiasing; `ends` one pixel at each end of a span, with its
// fractional edge, overlapping the whole rows (an opaque colour over itself changes nothing).
// Spans under two pixels go to `ends` as they are. Both outputs are cleared first. A cut end is
// drawn like a real one, so the rows should lie outside the painter's clip.
void split_whole_rows(const QVector<QRectF>& spans, int clipTop, int clipBottom,
                      QVector<QRect>& whole, QVector<QRectF>& ends);
