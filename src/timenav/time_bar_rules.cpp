/*
 * Turns each time-bar event into writes on a TimeInfo plus a BarStep that says whether the play
 * button changes and which signal to emit. The functions only mutate the passed record and return.
 * Emitting is left to the caller, after all writes are done.
 */
#include "timenav/time_bar_rules.h"

#include "timenav/period_table.h"

#include <algorithm>

BarStep pause_live(TimeInfo& info)
{
    info.running_mode = HISTORY_MODE;
    return {false, BarSignal::SetHistoryMode};
}

BarStep rail_end_chosen(TimeInfo& info, qint64 endtime)
{
    const int mode = info.running_mode;
    // With either known mode, a non-negative end lands in history mode and asks for history data,
    // and a negative one lands live and asks for the live window.
    if (endtime >= 0 && mode == RUNTIME_MODE) {
        info.running_mode = HISTORY_MODE;
        info.endtime = endtime;
        return {false, BarSignal::ReadHistoryData};
    }
    if (endtime >= 0 && mode == HISTORY_MODE) {
        info.endtime = endtime;
        return {std::nullopt, BarSignal::ReadHistoryData};
    }
    if (endtime < 0 && mode == HISTORY_MODE) {
        info.running_mode = RUNTIME_MODE;
        info.endtime = endtime;
        return {true, BarSignal::TimeCtrlChange};
    }
    if (endtime < 0 && mode == RUNTIME_MODE) {
        info.endtime = endtime;
        return {std::nullopt, BarSignal::TimeCtrlChange};
    }
    // Any other running mode is left untouched, with no button change and no signal.
    return {};
}

BarStep period_chosen(TimeInfo& info, qint64 duration_seconds, int fresh_rate)
{
    info.duration_sec = duration_seconds;
    info.fresh_rate = fresh_rate;
    switch (info.running_mode) {
    case RUNTIME_MODE:
        return {std::nullopt, BarSignal::TimeCtrlChange};
    case HISTORY_MODE:
        return {std::nullopt, BarSignal::ReadHistoryData};
    default:
        return {};
    }
}

BarStep custom_range_chosen(TimeInfo& info, qint64 start_ts, qint64 end_ts)
{
    info.running_mode = HISTORY_MODE;
    info.endtime = end_ts;
    // Example: start 100 and end 90 give -10, raised to 1, so the window lasts one second.
    const qint64 length = std::max<qint64>(end_ts - start_ts, 1);
    info.duration_sec = length;
    info.fresh_rate = periods::get_fresh_rate(length);
    return {false, BarSignal::ReadHistoryData};
}

BarStep zoom_at(TimeInfo& info, qint64 cursor_time)
{
    if (info.running_mode == RUNTIME_MODE) {
        info.running_mode = HISTORY_MODE;
        info.endtime = cursor_time;
        // No signal here: the caller announces once the selector's period step is known.
        return {false, BarSignal::None};
    }
    if (info.running_mode == HISTORY_MODE)
        info.endtime = cursor_time;
    return {};
}

BarStep zoom_without_period(const TimeInfo& info)
{
    if (info.running_mode == HISTORY_MODE)
        return {std::nullopt, BarSignal::ReadHistoryData};
    return {};
}
