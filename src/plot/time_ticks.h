#pragma once

// The time axis: seven labelled ticks from the first to the last time stamp.

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

struct TimeTicks {
    QVector<double> positions;  // epoch seconds, the first and last exactly on the range ends
    QVector<QString> labels;    // local "%H:%M:%S\n%Y-%m-%d" of each position
    double lower = 0.0;         // the range the axis shows
    double upper = 0.0;
};

// Ticks k = first + k * (last - first) / 6 over `times`; without time stamps over the whole
// seconds now - 1000 .. now - 1. A single stamp gives seven equal ticks in the middle of a
// range of +- SINGLE_STAMP_HALF_RANGE_SEC.
TimeTicks time_ticks(const std::vector<qint64>& times, qint64 now);
