#include "plot/trend_curve.h"

#include "plot/line_segments.h"

TrendCurve::TrendCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis)
{
    setAdaptiveSampling(true);
}

void TrendCurve::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    const QPen pen = painter->pen();
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);

    QPen solid = pen;
    solid.setStyle(Qt::SolidLine);
    if (pen.style() == Qt::SolidLine) {
        solid_segments(lines, segments_);
    } else {
        // Qt's dash pattern is in units of the pen width; a cosmetic width 0 draws 1 pixel.
        const qreal unit = pen.widthF() > 0 ? pen.widthF() : 1.0;
        QVector<qreal> pattern = pen.dashPattern();
        for (qreal& v : pattern)
            v *= unit;
        dashed_segments(lines, pattern, segments_);
        solid.setCapStyle(Qt::FlatCap);  // square caps would fill the gaps
    }
    painter->setPen(solid);
    painter->drawLines(segments_);
    painter->setPen(pen);
}
