/*
 * Keeps a straight-line item and its time value in step: the constructor and setValue both place
 * the line through place(), and only setValue repaints the line's layer and emits positionChanged.
 */
#include "plot/cursor_line.h"

#include "plot/drawing_repair.h"

#include <qcustomplot.h>

CursorLine::CursorLine(QCustomPlot& plot, QCPLayer& layer, const QPen& pen, double x,
                       QObject* parent)
    : QObject(parent), line_(new QCPItemStraightLine(&plot)), value_(x)
{
    line_->setLayer(&layer);
    line_->setPen(pen);
    line_->setSelectable(false);
    place(x);
}

void CursorLine::setValue(double x)
{
    // An unchanged position neither replots nor signals, so repeated calls with the same x do no
    // drawing work.
    if (x == value_)
        return;
    value_ = x;
    place(x);
    plot_drawing::repairing_failure(*line_->parentPlot(), [this] { line_->layer()->replot(); });
    emit positionChanged();
}

void CursorLine::place(double x)
{
    // Two points on the same time make the line vertical whatever the value range.
    line_->point1->setCoords(x, 0.0);
    line_->point2->setCoords(x, 1.0);
}
