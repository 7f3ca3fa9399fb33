#pragma once

#include <qcustomplot.h>

#include <QLineF>
#include <QVector>

// One tag row's curve. Draws its (adaptively sampled) line as separate segments with a solid
// pen, dashes cut by us: Qt strokes a width-2 polyline, and any dashed one, through its slow
// general path stroker, but separate solid segments through a fast line rasteriser. This does
// for every pen style what QCP::phFastPolylines does for solid pens only.
class TrendCurve : public QCPGraph {
public:
    TrendCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    mutable QVector<QLineF> segments_;  // reused between draws
};
