#include "plot/drawing_repair.h"

#include "shims/slot_guard.h"

#include <QPaintEngine>
#include <QPixmap>

#include <memory>
#include <utility>

namespace {

// QCustomPlot keeps the mark and its paint buffers to itself and its subclasses; the plot that
// needs repairing is not always reached as the subclass.
struct PlotInternals : QCustomPlot {
    static bool& replotting(QCustomPlot& plot) { return plot.*(&PlotInternals::mReplotting); }
    static bool& replotQueued(QCustomPlot& plot)
    {
        return plot.*(&PlotInternals::mReplotQueued);
    }
    static QList<QSharedPointer<QCPAbstractPaintBuffer>>& buffers(QCustomPlot& plot)
    {
        return plot.*(&PlotInternals::mPaintBuffers);
    }
};

struct PixmapBufferInternals : QCPPaintBufferPixmap {
    static QPixmap& pixmap(QCPPaintBufferPixmap& buffer)
    {
        return buffer.*(&PixmapBufferInternals::mBuffer);
    }
};

struct PainterInternals : QCPPainter {
    // QCPPainter's save keeps one entry here per state it saves, its restore takes one off.
    static bool hasSavedStates(QCPPainter& painter)
    {
        return !(painter.*(&PainterInternals::mAntialiasingStack)).isEmpty();
    }
};

void endOpenPainter(QCPPaintBufferPixmap& buffer)
{
    QPixmap& pixmap = PixmapBufferInternals::pixmap(buffer);
    QPaintEngine* engine = pixmap.paintingActive() ? pixmap.paintEngine() : nullptr;
    if (!engine || !engine->painter())
        return;
    // Only a layer paints on a buffer, with the QCPPainter that the buffer's startPainting made
    // with new; the layer deletes it once drawn, which the error skipped. The states the drawing
    // saved are restored first, as the drawing would have done.
    auto* painter = static_cast<QCPPainter*>(engine->painter());
    while (PainterInternals::hasSavedStates(*painter))
        painter->restore();
    delete painter;
}

// Set on a plot from a failed drawing until a replot has run to its end.
constexpr const char* kRedrawAsked = "_kv_redraw_after_failure";

// The paint buffers hold the plot half drawn, and the next paint (an expose) would show them so:
// a replot draws them whole. Asked for once: when that replot fails as well, the plot waits for
// the next one anything asks for, rather than failing and asking in a loop.
void redrawOnce(QCustomPlot& plot)
{
    if (plot.property(kRedrawAsked).toBool())
        return;
    plot.setProperty(kRedrawAsked, true);
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = slot_guard::connect(&plot, &QCustomPlot::afterReplot, &plot, [&plot, done] {
        plot.setProperty(kRedrawAsked, QVariant());
        QObject::disconnect(*done);
    });
    plot.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace

namespace plot_drawing {

bool replot_running(QCustomPlot& plot) { return PlotInternals::replotting(plot); }

void end_failed_drawing(QCustomPlot& plot)
{
    // The plot draws into pixmaps: OpenGL buffers are never switched on.
    for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : PlotInternals::buffers(plot))
        if (auto* pixmapBuffer = dynamic_cast<QCPPaintBufferPixmap*>(buffer.data()))
            endOpenPainter(*pixmapBuffer);
    PlotInternals::replotting(plot) = false;
    try {
        ask_again_for_dropped_replot(plot);
        redrawOnce(plot);
    } catch (...) {
        // Without room to ask for them, the next replot asked for draws the plot whole; the error
        // that failed the drawing goes on to be reported, not this one.
    }
}

void ask_again_for_dropped_replot(QCustomPlot& plot)
{
    if (!std::exchange(PlotInternals::replotQueued(plot), false))
        return;
    plot.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace plot_drawing
