#pragma once

// The edge-label rule put into a QCustomPlot axis.
//
// Chosen way: an axis subclass whose painter overrides the library's virtual
// QCPAxisPainterPrivate::draw (tick range test in pixels) and placeTickLabel (labels moved
// inward), installed with QCPAxisRect::addAxis. It keeps the library's tick marks, grid, label
// font, colours and margin computation; an own layerable drawing the labels beside an axis with
// labels switched off would have to duplicate all of that and keep two drawings in step.

#include <qcustomplot.h>

#include <QString>
#include <QVector>

namespace tick_shift {

// Major ticks exactly as given (position, label), no minor ticks. Data-space trimming is left
// loose on purpose: the axis painter decides in pixels which ticks are inside.
class ExplicitTicker : public QCPAxisTicker {
public:
    void setTicks(const QVector<double>& positions, const QVector<QString>& labels);
    const QVector<double>& positions() const { return positions_; }
    const QVector<QString>& labels() const { return labels_; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

private:
    QVector<double> positions_;
    QVector<QString> labels_;
};

// A horizontal axis (atBottom or atTop) with explicit ticks drawn under the edge-label rule.
class EdgeAxis : public QCPAxis {
public:
    // Throws std::invalid_argument for a vertical axis type.
    EdgeAxis(QCPAxisRect* rect, AxisType type);

    void setTicks(const QVector<double>& positions, const QVector<QString>& labels);
    // The tick list last given (all of it, whether or not inside the range).
    const ExplicitTicker& explicitTicker() const { return *ticker_; }

private:
    QSharedPointer<ExplicitTicker> ticker_;
};

// Replaces the rect's axes of `type` with one EdgeAxis on the same layers and returns it; the
// plot's convenience pointer (xAxis for atBottom of the first rect) then points to it.
// Throws std::logic_error when the rect refuses the axis.
EdgeAxis* install_edge_axis(QCPAxisRect& rect, QCPAxis::AxisType type);

}  // namespace tick_shift
