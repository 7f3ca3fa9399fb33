#pragma once

#include <QObject>
#include <QPen>

class QCPItemStraightLine;
class QCPLayer;
class QCustomPlot;

// The time cursor: a vertical line at a time position. QCustomPlot's straight line item keeps
// no position of its own and tells nobody when it moves; this wrapper does both, and repaints
// only its own (buffered) layer on a move so the curves are not drawn again.
class CursorLine : public QObject {
    Q_OBJECT
public:
    // The line is made on `layer` and owned by the plot; `x` is its first position.
    CursorLine(QCustomPlot& plot, QCPLayer& layer, const QPen& pen, double x, QObject* parent);

    double value() const { return value_; }
    // Moves the line; emits positionChanged only when the position changes.
    void setValue(double x);

signals:
    void positionChanged();

private:
    void place(double x);

    QCPItemStraightLine* line_;
    double value_;
};
