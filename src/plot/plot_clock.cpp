/*
 * Keeps the replaceable clock that plot_now_sec reads.
 */
#include "plot/plot_clock.h"

#include <QDateTime>

namespace {

qint64 system_now_sec() { return QDateTime::currentSecsSinceEpoch(); }

PlotClock installed = &system_now_sec;

}  // namespace

qint64 plot_now_sec() { return installed(); }

PlotClock set_plot_clock(PlotClock clock)
{
    const PlotClock previous = installed;
    // Null falls back to the system clock, so installed is never null.
    installed = clock ? clock : &system_now_sec;
    return previous;
}
