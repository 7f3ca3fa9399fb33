#pragma once

#include <qcustomplot.h>

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QVector>

// One tag row's curve, drawn from its adaptively sampled points in the ways Qt's raster engine
// is quick at, in device pixels so that it keeps its look on screens scaled above 100 %.
//
// Why: Qt strokes a polyline wider than one pixel, and any dashed one, through its general path
// stroker (seconds for a day of noisy data); separate wide segments go through a line rasteriser
// that is still about four times slower than its 1-pixel cosmetic stroker. So where the line
// holds more points than its axis has pixels, every pen but the solid 1-pixel one is drawn as one
// filled span per device pixel column (the stroke's vertical cross-section there: the same look
// at about the cost of a 1-pixel line), dashes kept where the line is flat and every excursion
// drawn whole. Sparser lines, where columns would show as steps and the cost is small anyway,
// are stroked by Qt: 1-pixel pens, dashed or not, as whole runs by its cosmetic stroker; wider
// ones as separate segments, dashed pens first cut here into the dashes Qt's pen would draw (what
// QCP::phFastPolylines cannot do for them). Vector output and turned painters get Qt's own
// stroke.
class TrendCurve : public QCPGraph {
public:
    TrendCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    // Solid where `pattern` (inked_dash_pattern) is empty.
    void drawColumns(QCPPainter* painter, const QTransform& toDevice,
                     const QVector<QPointF>& lines, const QColor& colour, qreal widthPx,
                     const QVector<qreal>& pattern) const;
    // Cuts `lines` into the dashes of `pattern` (laid_dash_pattern) as runs_.
    void layDashes(const QTransform& toDevice, const QVector<QPointF>& lines,
                   const QVector<qreal>& pattern) const;
    void toDevicePoints(const QTransform& toDevice, const QVector<QPointF>& lines) const;

    // Reused between draws.
    mutable QVector<QPointF> devicePoints_;
    mutable QVector<QPolygonF> runs_;
    mutable QVector<QLineF> segments_;
    mutable QVector<QRectF> spans_;
    mutable QVector<QRect> wholeRows_;
    mutable QVector<QRectF> rowEnds_;
};
