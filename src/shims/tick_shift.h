#pragma once

// Edge-label rule for time axes: ticks placed exactly on both ends of the range keep their
// marks and labels. The library rounds a tick a hair outside the axis and drops labels that
// reach past an edge; this rule tolerates the first and moves the labels inward instead.

#include <QRectF>

#include <optional>

namespace tick_shift {

// How far (pixels) a tick may lie outside the axis and still count as inside, so that ticks
// computed exactly on the range ends survive floating-point rounding.
constexpr double TICK_TOLERANCE_PX = 1e-9;

// True when a tick at pixel x along the axis is drawn: xMin - 1e-9 <= x <= xMax + 1e-9.
bool tick_in_range(double x, double xMin, double xMax);

// Where the label rectangle is drawn, or nullopt when it is dropped. A label of positive width
// reaching past the left edge is moved right onto it, otherwise one reaching past the right
// edge is moved left onto it; size and vertical place stay. Dropped only when it lies wholly
// left or wholly right of [axisLeft, axisRight]; sticking out vertically drops nothing.
std::optional<QRectF> fit_label(const QRectF& label, double axisLeft, double axisRight);

// Puts the rule in force for the process (once; later calls do nothing) and logs it. The rule
// itself is compiled into EdgeAxis (tick_axis.h): every axis put in with install_edge_axis
// follows it. The plot calls this before it builds its first axis.
void _apply();

// True once _apply has put the rule in force; never reset.
bool is_patched();

}  // namespace tick_shift
