#pragma once

// Which curve the pointer is on: pixel distance to the sample points near the pointer's time
// (not to the segments between them, unlike QCPGraph::selectTest).

#include <qcustomplot.h>

#include <vector>

// The visible data window and its size on screen.
struct HoverView {
    double x0 = 0, x1 = 0;  // visible time range
    double y0 = 0, y1 = 0;  // visible value range
    double width_px = 0, height_px = 0;
};

// Row of the curve with a sample nearest to (mx, my) in data coordinates, within `radius`
// pixels (inclusive), or -1. Each curve looks only at the up to nine samples around the first
// one not before mx; NaN samples do not count; a later row wins a tie. A null entry is a
// curve that is not visible. Curves' keys must be ascending.
int find_hovered_row(const std::vector<const QCPGraphDataContainer*>& curves, double mx, double my,
                     const HoverView& view, double radius);
