#pragma once

#include <QtGlobal>

// The wall clock the plot reads (cursor start, window before any data), replaceable in tests.

using PlotClock = qint64 (*)();  // epoch seconds, truncated to a whole second

qint64 plot_now_sec();

// Installs `clock` (nullptr: back to the system clock) and returns the one it replaces.
PlotClock set_plot_clock(PlotClock clock);
