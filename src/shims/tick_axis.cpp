/*
 * Replaces a horizontal QCustomPlot axis with one whose ticks come from an explicit list. Labels
 * that would cross the axis ends are shifted horizontally by fit_label, or dropped when it gives
 * none. ExplicitTicker hands the axis the stored ticks that lie within the range. EdgeAxisPainter
 * then drops ticks outside the pixel span and places each remaining label. install_edge_axis
 * builds the axis, copies the old axis's layers and grid visibility, removes the old axes and adds
 * the new one.
 */
#include "shims/tick_axis.h"

#include "shims/tick_shift.h"

#include <cmath>
#include <stdexcept>

namespace tick_shift {

namespace {

// The library's painter with the edge-label rule for horizontal axes.
class EdgeAxisPainter : public QCPAxisPainterPrivate {
public:
    using QCPAxisPainterPrivate::QCPAxisPainterPrivate;

    // Copies the configured fields of the axis's original painter, so the replacement starts with
    // the same pens, fonts, tick lengths, label settings and geometry.
    void copySettingsFrom(const QCPAxisPainterPrivate& o)
    {
        type = o.type;
        basePen = o.basePen;
        lowerEnding = o.lowerEnding;
        upperEnding = o.upperEnding;
        labelPadding = o.labelPadding;
        labelFont = o.labelFont;
        labelColor = o.labelColor;
        label = o.label;
        tickLabelPadding = o.tickLabelPadding;
        tickLabelRotation = o.tickLabelRotation;
        tickLabelSide = o.tickLabelSide;
        substituteExponent = o.substituteExponent;
        numberMultiplyCross = o.numberMultiplyCross;
        tickLengthIn = o.tickLengthIn;
        tickLengthOut = o.tickLengthOut;
        subTickLengthIn = o.subTickLengthIn;
        subTickLengthOut = o.subTickLengthOut;
        tickPen = o.tickPen;
        subTickPen = o.subTickPen;
        tickLabelFont = o.tickLabelFont;
        tickLabelColor = o.tickLabelColor;
        axisRect = o.axisRect;
        viewportRect = o.viewportRect;
        offset = o.offset;
        abbreviateDecimalPowers = o.abbreviateDecimalPowers;
        reversedEndings = o.reversedEndings;
    }

    void draw(QCPPainter* painter) override
    {
        // The axis hands over every tick of its list; keep those inside the axis in pixels.
        QVector<double> keptPositions;
        QVector<QString> keptLabels;
        // Labels pair with ticks by index; a tick past the end of tickLabels keeps its position
        // but gets no label.
        for (int i = 0; i < tickPositions.size(); ++i) {
            if (!tick_in_range(tickPositions.at(i), axisLeft(), axisRight()))
                continue;
            keptPositions.append(tickPositions.at(i));
            if (i < tickLabels.size())
                keptLabels.append(tickLabels.at(i));
        }
        // Both lists are overwritten before the base draw, so the base painter never sees a tick
        // outside the span.
        tickPositions = keptPositions;
        tickLabels = keptLabels;
        QCPAxisPainterPrivate::draw(painter);
    }

protected:
    void placeTickLabel(QCPPainter* painter, double position, int distanceToAxis,
                        const QString& text, QSize* tickLabelsSize) override
    {
        // An empty label is neither drawn nor counted in tickLabelsSize.
        if (text.isEmpty())
            return;
        const TickLabelData data = getTickLabelData(painter->font(), text);
        // A bottom axis puts labels below the rect and a top axis above it, each pushed out by the
        // label distance plus the axis offset.
        const double anchorY = type == QCPAxis::atBottom
                                   ? axisRect.bottom() + distanceToAxis + offset
                                   : axisRect.top() - distanceToAxis - offset;
        const QPointF drawAt = QPointF(position, anchorY) + getTickLabelDrawOffset(data);
        const QRectF box(drawAt + data.rotatedTotalBounds.topLeft(),
                         QSizeF(data.rotatedTotalBounds.size()));
        // A label that fit_label cannot place inside the axis span is skipped completely.
        const std::optional<QRectF> fitted = fit_label(box, axisLeft(), axisRight());
        if (!fitted)
            return;
        // Only x moves, by the same amount as the box's left edge. If fit_label moves the left
        // edge from 95 to 100, the label is drawn 5 px further right.
        drawTickLabel(painter, drawAt.x() + (fitted->left() - box.left()), drawAt.y(), data);
        // The reported extent grows by the label's rotated size; the shift does not change it.
        const QSize size = data.rotatedTotalBounds.size();
        tickLabelsSize->setWidth(qMax(tickLabelsSize->width(), size.width()));
        tickLabelsSize->setHeight(qMax(tickLabelsSize->height(), size.height()));
    }

private:
    // The pixel span the axis maps its range onto: QCPAxis::coordToPixel puts the upper end at
    // left + width, one past QRect::right().
    double axisLeft() const { return axisRect.left(); }
    double axisRight() const { return axisRect.left() + axisRect.width(); }
};

}  // namespace

// The stored lists take effect the next time generate runs; positions and labels pair by index.
void ExplicitTicker::setTicks(const QVector<double>& positions, const QVector<QString>& labels)
{
    positions_ = positions;
    labels_ = labels;
}

void ExplicitTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                              QVector<double>& ticks, QVector<double>* subTicks,
                              QVector<QString>* tickLabels)
{
    // A slack far above the painter's pixel tolerance but far below one pixel: only ticks that
    // are clearly outside go, the painter decides at the edges.
    const double slack = std::abs(range.size()) * 1e-6;
    // Both outputs are rebuilt from nothing on each call, so no tick from an earlier range
    // survives.
    ticks.clear();
    if (tickLabels)
        tickLabels->clear();
    for (int i = 0; i < positions_.size(); ++i) {
        const double p = positions_.at(i);
        // For a range of 0..1000 the slack is 0.001, so a tick at 1000.0005 stays and one at
        // 1000.01 goes.
        if (p < range.lower - slack || p > range.upper + slack)
            continue;
        ticks.append(p);
        if (tickLabels)
            tickLabels->append(i < labels_.size() ? labels_.at(i) : QString());
    }
    // No sub-ticks are produced, which matches setSubTicks(false) in the constructor.
    if (subTicks)
        subTicks->clear();
}

EdgeAxis::EdgeAxis(QCPAxisRect* rect, AxisType type)
    : QCPAxis(rect, type), ticker_(new ExplicitTicker)
{
    // Vertical types are rejected before the painter is replaced.
    if (orientation(type) != Qt::Horizontal)
        throw std::invalid_argument("EdgeAxis: only horizontal axes keep their edge labels");
    auto* painter = new EdgeAxisPainter(rect->parentPlot());
    // The settings must be copied before the old painter is deleted; afterwards mAxisPainter
    // points at the new painter.
    painter->copySettingsFrom(*mAxisPainter);
    delete mAxisPainter;
    mAxisPainter = painter;
    setTicker(ticker_);
    setSubTicks(false);
}

// Only the ticker's lists change here; the axis shows them once it next asks the ticker to
// generate.
void EdgeAxis::setTicks(const QVector<double>& positions, const QVector<QString>& labels)
{
    ticker_->setTicks(positions, labels);
}

EdgeAxis* install_edge_axis(QCPAxisRect& rect, QCPAxis::AxisType type)
{
    auto* axis = new EdgeAxis(&rect, type);
    // The old axes are read before they are removed, because their layers and grid state are
    // copied onto the new axis.
    const QList<QCPAxis*> old = rect.axes(type);
    if (!old.isEmpty()) {
        // Only the first old axis is consulted; when there is none, the new axis keeps its default
        // layers and grid.
        axis->setLayer(old.first()->layer());
        axis->grid()->setLayer(old.first()->grid()->layer());
        axis->grid()->setVisible(old.first()->grid()->visible());
    }
    // Removing first lets the new axis take the first place (no extra-axis end markers) and
    // the plot's convenience pointer.
    for (QCPAxis* a : old)
        rect.removeAxis(a);
    // If the rect refuses, the new axis is deleted and the old axes stay removed.
    if (!rect.addAxis(type, axis)) {
        delete axis;
        throw std::logic_error("EdgeAxis: the axis rect refused the axis");
    }
    return axis;
}

}  // namespace tick_shift
