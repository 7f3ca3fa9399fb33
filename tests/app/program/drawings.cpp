#include "drawings.h"

#include "viewer_driver.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QEvent>

namespace {

// Paint events being delivered on the GUI thread (counted where Qt sends events).
int g_paintDeliveries = 0;

// QCustomPlot's mark, read as the program's repair reads it.
struct PlotMarks : QCustomPlot {
    static bool replotting(QCustomPlot& plot) { return plot.*(&PlotMarks::mReplotting); }
};

template <typename Send>
bool countingPaints(Send send, QObject* receiver, QEvent* event)
{
    if (!event || event->type() != QEvent::Paint)
        return send(receiver, event);
    ++g_paintDeliveries;
    struct Delivered {
        ~Delivered() { --g_paintDeliveries; }
    } delivered;
    return send(receiver, event);
}

using Send = bool (*)(QObject*, QEvent*);

}  // namespace

namespace viewer_driver {

bool insideADrawing(QCustomPlot* plot)
{
    return g_paintDeliveries > 0 || (plot && PlotMarks::replotting(*plot));
}

void Replots::ask(QCustomPlot* plot)
{
    asked = done;
    plot->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace viewer_driver

// Qt sends paint events through these two.

bool QCoreApplication::sendEvent(QObject* receiver, QEvent* event)
{
    static const auto real = viewer_driver::realFunction<Send>(
        "_ZN16QCoreApplication9sendEventEP7QObjectP6QEvent");
    return countingPaints(real, receiver, event);
}

bool QCoreApplication::sendSpontaneousEvent(QObject* receiver, QEvent* event)
{
    static const auto real = viewer_driver::realFunction<Send>(
        "_ZN16QCoreApplication20sendSpontaneousEventEP7QObjectP6QEvent");
    return countingPaints(real, receiver, event);
}
