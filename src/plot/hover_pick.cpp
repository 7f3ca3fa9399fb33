/*
 * Picks the curve closest to the mouse, with distance measured in screen pixels rather than plot
 * units. Key and value differences are scaled by the view's pixels per unit, and on each curve
 * only a few samples around the mouse's key are tested. It returns the closest row within the
 * radius, or -1.
 */
#include "plot/hover_pick.h"

#include "plot/plot_constants.h"

#include <algorithm>
#include <cmath>

int find_hovered_row(const std::vector<const QCPGraphDataContainer*>& curves, double mx, double my,
                     const HoverView& view, double radius)
{
    if (curves.empty())
        return -1;
    // A zero, negative or NaN size or range fails these tests and gives -1.
    if (!(view.width_px > 0) || !(view.height_px > 0) || !(view.x1 > view.x0) ||
        !(view.y1 > view.y0))
        return -1;
    // For example, 800 px over 400 s gives sx = 2 px per second.
    const double sx = view.width_px / (view.x1 - view.x0);
    const double sy = view.height_px / (view.y1 - view.y0);

    int bestRow = -1;
    // Starting at the radius means only curves within it can win; with <=, a later row wins a tie.
    double bestDist = radius;
    for (std::size_t row = 0; row < curves.size(); ++row) {
        const QCPGraphDataContainer* curve = curves[row];
        if (!curve || curve->isEmpty())
            continue;
        const auto begin = curve->constBegin();
        const auto end = curve->constEnd();
        // A mouse outside the curve's key span cannot hover it.
        if (mx < begin->key || mx > (end - 1)->key)
            continue;
        // First sample whose key is not below mx.
        const auto at = std::lower_bound(begin, end, mx,
                                         [](const QCPGraphData& d, double x) { return d.key < x; });
        // The window runs from HOVER_SAMPLES_BEFORE samples before to HOVER_SAMPLES_AFTER samples
        // after that sample, clipped at both ends of the data.
        const auto lo = at - std::min<std::ptrdiff_t>(plot_const::HOVER_SAMPLES_BEFORE, at - begin);
        const auto hi = at + std::min<std::ptrdiff_t>(plot_const::HOVER_SAMPLES_AFTER + 1, end - at);

        double nearest = std::nan("");
        for (auto it = lo; it != hi; ++it) {
            const double dx = (it->key - mx) * sx;
            const double dy = (it->value - my) * sy;
            const double dist = std::sqrt(dx * dx + dy * dy);
            // NaN values are skipped; a curve with only NaNs nearby stays unpicked.
            if (!std::isnan(dist) && (std::isnan(nearest) || dist < nearest))
                nearest = dist;
        }
        if (!std::isnan(nearest) && nearest <= bestDist) {
            bestDist = nearest;
            bestRow = static_cast<int>(row);
        }
    }
    return bestRow;
}
