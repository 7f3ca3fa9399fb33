#include "plot/trend_curve.h"

#include "plot/line_runs.h"

#include <algorithm>
#include <cmath>

namespace {

// The width drawn the quick ways on dense lines: as filled columns, or as two 1-pixel lines one
// pixel apart when dashed where columns cannot be used.
constexpr int DENSE_QUICK_WIDTH_PX = 2;

}  // namespace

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
    const bool dashed = pen.style() != Qt::SolidLine;
    QVector<qreal> pattern;
    if (dashed) {
        // Qt's dash pattern is in units of the pen width; a cosmetic width 0 draws 1 pixel.
        const qreal unit = pen.widthF() > 0 ? pen.widthF() : 1.0;
        pattern = pen.dashPattern();
        for (qreal& v : pattern)
            v *= unit;
        solid.setCapStyle(Qt::FlatCap);  // square caps would fill the gaps
    }

    const bool dense = keyAxis() && lines.size() > keyAxis()->axisRect()->width();
    const bool twin = dense && pen.width() == DENSE_QUICK_WIDTH_PX;
    // Columns must be device pixels: the key axis across, a raster device, no scaling.
    const bool columns = dense
                         && (dashed ? pen.width() <= DENSE_QUICK_WIDTH_PX
                                    : pen.width() == DENSE_QUICK_WIDTH_PX)
                         && keyAxis()->orientation() == Qt::Horizontal
                         && !painter->modes().testFlag(QCPPainter::pmVectorized)
                         && painter->deviceTransform().type() <= QTransform::TxTranslate;
    if (columns || !dashed)
        solid_runs(lines, runs_);
    else
        dashed_runs(lines, pattern, runs_);

    if (columns) {
        drawColumns(painter, pen.color(), std::max<qreal>(pen.widthF(), 1) / 2, pattern);
    } else if (pen.width() > 1 && !twin) {
        painter->setPen(solid);
        run_segments(runs_, segments_);
        painter->drawLines(segments_);
    } else if (pen.style() == Qt::SolidLine) {
        // Whole runs: the cosmetic stroker does not darken their joins.
        solid.setWidth(1);
        painter->setPen(solid);
        for (const QPolygonF& run : runs_) {
            painter->drawPolyline(run);
            if (twin)
                painter->drawPolyline(twin_run(run));
        }
    } else {
        // Dashes go as one batch of segments: one call per dash would cost more than the dashes.
        solid.setWidth(1);
        painter->setPen(solid);
        run_segments(runs_, segments_);
        painter->drawLines(segments_);
        if (twin) {
            for (QPolygonF& run : runs_)
                run = twin_run(run);
            run_segments(runs_, segments_);
            painter->drawLines(segments_);
        }
    }
    painter->setPen(pen);
}

void TrendCurve::drawColumns(QCPPainter* painter, const QColor& colour, qreal halfWidth,
                             const QVector<qreal>& dashPattern) const
{
    // The painter may be shifted by half a pixel; columns go on whole device pixels.
    const qreal dx = painter->deviceTransform().dx();
    const qreal shift = dx - std::floor(dx);
    const QRect area = keyAxis()->axisRect()->rect();
    spans_.clear();
    for (QPolygonF& run : runs_) {
        run.translate(shift, 0);
        const qreal clipLeft = area.left() - DENSE_QUICK_WIDTH_PX;
        const qreal clipRight = area.right() + DENSE_QUICK_WIDTH_PX;
        if (dashPattern.isEmpty())
            column_spans(run, halfWidth, clipLeft, clipRight, spans_);
        else
            dashed_column_spans(run, dashPattern, halfWidth, clipLeft, clipRight, spans_);
    }
    for (QRectF& span : spans_)
        span.translate(-shift, 0);
    const QBrush brush = painter->brush();
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRects(spans_);
    painter->setBrush(brush);
}
