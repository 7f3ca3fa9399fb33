#include "plot/trend_curve.h"

#include "plot/dash_pattern.h"
#include "plot/dense_columns.h"
#include "plot/line_runs.h"

#include <algorithm>
#include <cmath>

namespace {

// The width `pen` strokes in device pixels under `toDevice`: a cosmetic pen's own, at least one.
qreal deviceWidth(const QPen& pen, const QTransform& toDevice)
{
    const qreal width = std::max<qreal>(pen.widthF(), 1);
    return pen.isCosmetic() ? width : width * std::abs(toDevice.m22());
}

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
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || !keyAxis()
        || keyAxis()->orientation() != Qt::Horizontal) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    applyDefaultAntialiasingHint(painter);  // shifts the painter by half a pixel when it turns on
    const QTransform toDevice = painter->deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }

    const qreal widthPx = deviceWidth(pen, toDevice);
    const bool dense = lines.size() > keyAxis()->axisRect()->width();
    if (dense && !(pen.style() == Qt::SolidLine && widthPx <= 1)) {
        drawColumns(painter, toDevice, lines, pen.color(), widthPx,
                    inked_dash_pattern(pen, widthPx));
    } else if (widthPx <= 1) {
        // Whole runs: the cosmetic stroker lays dashes itself, quickly, and does not darken the
        // runs' joins.
        solid_runs(lines, runs_);
        for (const QPolygonF& run : runs_)
            painter->drawPolyline(run);
    } else {
        QPen solid = pen;
        solid.setStyle(Qt::SolidLine);
        painter->setPen(solid);
        const QVector<qreal> pattern = laid_dash_pattern(pen, widthPx);
        if (pattern.isEmpty())
            solid_runs(lines, runs_);
        else
            layDashes(toDevice, lines, pattern);
        run_segments(runs_, segments_);
        painter->drawLines(segments_);
        painter->setPen(pen);
    }
}

void TrendCurve::drawColumns(QCPPainter* painter, const QTransform& toDevice,
                             const QVector<QPointF>& lines, const QColor& colour, qreal widthPx,
                             const QVector<qreal>& pattern) const
{
    toDevicePoints(toDevice, lines);
    solid_runs(devicePoints_, runs_);
    const QRectF area = toDevice.mapRect(QRectF(keyAxis()->axisRect()->rect()));
    spans_.clear();
    for (const QPolygonF& run : runs_) {
        column_spans(run, widthPx / 2, pattern, area.left() - widthPx, area.right() + widthPx,
                     spans_);
    }
    painter->save();
    painter->setWorldTransform(toDevice.inverted(), true);  // draws in device pixels
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    if (colour.alpha() == 255) {
        // Whole rows without antialiasing: far quicker to fill, on a scaled screen above all.
        const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
        // Cut a few rows beyond the area, where the cut ends stay outside the painter's clip.
        const qreal margin = widthPx + 2;
        split_whole_rows(spans_, static_cast<int>(std::floor(area.top() - margin)),
                         static_cast<int>(std::ceil(area.bottom() + margin)), wholeRows_,
                         rowEnds_);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawRects(wholeRows_);
        painter->setRenderHint(QPainter::Antialiasing, antialiased);
        painter->drawRects(rowEnds_);
    } else {
        painter->drawRects(spans_);
    }
    painter->restore();
}

void TrendCurve::layDashes(const QTransform& toDevice, const QVector<QPointF>& lines,
                           const QVector<qreal>& pattern) const
{
    // In device pixels, where Qt lays its pen's pattern; the pen's caps then lengthen the dashes
    // as Qt's, and join the segments of a dash that crosses a vertex. Drawn as one batch of
    // segments: one call per dash would cost more than the dashes.
    toDevicePoints(toDevice, lines);
    dashed_runs(devicePoints_, pattern, runs_);
    const QTransform fromDevice = toDevice.inverted();
    for (QPolygonF& run : runs_)
        run = fromDevice.map(run);
}

void TrendCurve::toDevicePoints(const QTransform& toDevice, const QVector<QPointF>& lines) const
{
    devicePoints_.resize(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        devicePoints_[i] = toDevice.map(lines[i]);
}
