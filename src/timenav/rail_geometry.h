#pragma once

// Where the time rail draws its groove, handle and anchor ticks inside its rectangle.

#include "timenav/timenav_constants.h"

#include <QRect>

#include <array>

struct RailTick {
    int x;
    int top;          // the groove's lower edge
    int bottom;       // 5 pixels further down
    QRect label_box;  // where the label is laid out, bottom-aligned
};

struct RailGeometry {
    QRect past;    // groove up to the current time
    QRect future;  // groove beyond it
    QRect handle;
    std::array<RailTick, RAIL_ANCHORS.size()> ticks;
};

RailGeometry rail_geometry(const QRect& rail, double split_value, int value, int maximum);
