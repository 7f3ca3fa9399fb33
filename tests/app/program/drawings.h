#pragma once

// Whether the viewer is inside a drawing now: a paint event being delivered on the GUI thread, or
// a replot of the plot running. A box opened then would run its modal loop with the drawing half
// done.

class QCustomPlot;

namespace viewer_driver {

bool insideADrawing(QCustomPlot* plot);

}  // namespace viewer_driver

namespace viewer_driver {

// The replots of a plot that ran to their end, counted from its afterReplot signal.
struct Replots {
    int done = 0;
    int asked = 0;  // `done` when the last replot was asked for

    // The way the viewer itself asks: a queued replot, run from the event loop.
    void ask(QCustomPlot* plot);
    bool doneSinceAsked() const { return done > asked; }
};

}  // namespace viewer_driver
