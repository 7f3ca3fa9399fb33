#pragma once

// How each event of the time bar changes the shared time info, and which signal tells the
// display-data timer about it. Apart from the widget, so the transitions need no screen.

#include "shared/shared_state.h"

#include <QtGlobal>

#include <optional>

enum class BarSignal { None, TimeCtrlChange, SetHistoryMode, ReadHistoryData };

struct BarStep {
    std::optional<bool> playing;  // the button's new state, when the event sets it
    BarSignal signal = BarSignal::None;
};

// The play button while the display runs live: pause it, freezing the window shown.
BarStep pause_live(TimeInfo& info);

// The rail announced a window end (>= 0) or the return to the live display (< 0).
BarStep rail_end_chosen(TimeInfo& info, qint64 endtime);

// The selector announced a period.
BarStep period_chosen(TimeInfo& info, qint64 duration_seconds, int fresh_rate);

// An accepted custom range; a range not longer than zero counts as one second.
BarStep custom_range_chosen(TimeInfo& info, qint64 start_ts, qint64 end_ts);

// A zoom at the plot cursor, before the period steps: history mode at the cursor time.
BarStep zoom_at(TimeInfo& info, qint64 cursor_time);

// A zoom after which the selector announced no period must still have the window read, or the
// timer would go on refreshing live under a paused bar.
BarStep zoom_without_period(const TimeInfo& info);
