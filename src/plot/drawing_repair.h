#pragma once

// QCustomPlot marks a replot as running at its start and clears the mark at its end, and gives
// each layer a painter on its paint buffer that it ends only once the layer is drawn. An error
// that escapes the drawing in between leaves the mark set, so every later replot returns at once,
// and the painter open, so the buffer can be neither cleared nor drawn on again: the plot would
// never draw again while the rest of the window goes on. Every drawing the plot starts runs under
// repairing_failure, which ends both before the error goes on to be reported; the next replot
// then draws everything, and one is asked for, from the event loop. A replot that fails again
// asks for none, so an error that recurs is not reported in a loop.

#include <qcustomplot.h>

namespace plot_drawing {

// True while a replot of `plot` runs.
bool replot_running(QCustomPlot& plot);

// Ends the painters left open on `plot`'s paint buffers and clears the replot's running mark;
// then asks again for a replot that was asked for meanwhile (ask_again_for_dropped_replot), and
// for one more that draws the half-drawn buffers whole, unless that one is what failed.
void end_failed_drawing(QCustomPlot& plot);

// QCustomPlot marks a queued replot as asked for until it runs; a queued replot that arrives
// while another replot runs (an event loop run inside that drawing) returns at once, keeps the
// mark, and every later queued replot is then taken as already asked for: the plot would never
// replot again. Called once a replot has ended (or failed): a mark still set is cleared and the
// replot asked for again, which costs at most one replot more.
void ask_again_for_dropped_replot(QCustomPlot& plot);

// Runs `draw`, a drawing of `plot` (a replot, a layer's replot, or an event that may run one),
// and returns what it returns. When an error escapes it, ends the failed drawing and passes the
// error on; unless a replot of `plot` was already running when `draw` began: that replot, further
// out, owns the mark and the painters.
template <typename Draw>
decltype(auto) repairing_failure(QCustomPlot& plot, Draw&& draw)
{
    const bool insideAReplot = replot_running(plot);
    try {
        return draw();
    } catch (...) {
        if (!insideAReplot)
            end_failed_drawing(plot);
        throw;
    }
}

}  // namespace plot_drawing
