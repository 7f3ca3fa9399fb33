#pragma once

#include <qcustomplot.h>

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

// One tag row's curve, drawn from its adaptively sampled points in the ways Qt's raster engine
// is quick at.
//
// Why: Qt strokes a polyline wider than one pixel, and any dashed one, through its general path
// stroker (seconds for a day of noisy data); separate wide segments go through a line rasteriser
// that is still about four times slower than its 1-pixel cosmetic stroker. So dashes are cut
// here and drawn like solid lines (what QCP::phFastPolylines cannot do for dashed pens). Where
// the line holds more points than its axis has pixels, the rows' default 2-pixel width is drawn
// as one filled span per pixel column (the stroke's vertical cross-section there: the same look
// at about the cost of a 1-pixel line); dashed lines of up to that width keep the columns that
// fall in a dash by their place along the line. Where columns cannot be device pixels, a dense
// dashed 2-pixel line is drawn as two 1-pixel lines one pixel apart. On sparser lines, where
// columns would show as steps and the pair as a wobble on slopes and the cost is small anyway,
// and for other widths, the wide-segment rasteriser draws.
class TrendCurve : public QCPGraph {
public:
    TrendCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    // Solid where `dashPattern` (in pixels) is empty.
    void drawColumns(QCPPainter* painter, const QColor& colour, qreal halfWidth,
                     const QVector<qreal>& dashPattern) const;

    // Reused between draws.
    mutable QVector<QPolygonF> runs_;
    mutable QVector<QLineF> segments_;
    mutable QVector<QRectF> spans_;
};
