#pragma once

// The time rail's non-linear scale: nine anchors from a year before to a year after the
// reference time, linear between neighbouring anchors, clamped beyond the outer ones.

#include "timenav/timenav_constants.h"

#include <QtGlobal>

#include <array>

using RailAnchorValues = std::array<double, RAIL_ANCHORS.size()>;

// The anchors' rail positions, in anchor order.
RailAnchorValues rail_anchor_positions();

// The anchors' instants in epoch microseconds, strictly ascending, with the centre anchor
// exactly at the reference. An offset is wall-clock arithmetic: a day before 12:00 is 12:00 of
// the day before, 23 or 25 real hours earlier across a daylight-saving change. An anchor whose
// wall-clock time is skipped or repeated by such a change takes, of the two instants it can
// stand for, the one farther from the reference; this keeps every anchor at least its offset
// minus the change away from the reference, so no two anchors ever coincide.
RailAnchorValues rail_anchor_times_us(qint64 reference_us);

// Piecewise-linear interpolation of x over ascending xs onto ys; x outside the xs takes the
// value of the nearer end.
double interpolate_clamped(double x, const RailAnchorValues& xs, const RailAnchorValues& ys);
