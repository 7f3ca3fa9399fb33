// Stale results, the cut-out and the two incremental merges of the display-data timer.

#include "acquisition/acquisition_constants.h"
#include "acquisition/disp_data_timer.h"
#include "acquisition/refresh_plan.h"
#include "acquisition/series_merge.h"
#include "shared/shared_state.h"

#include <spdlog/spdlog.h>

#include <string>

using namespace acquisition;

namespace {

// Only times and values are stored here; address and sample_unit are published by
// _notify_data_ready.
void storeHeld(SeriesResult merged)
{
    graph_data_global.time_array = std::move(merged.times);
    graph_data_global.data_array = std::move(merged.values);
}

std::string columnMismatchText(const char* merge, std::size_t held, std::size_t fresh)
{
    return std::string("Column mismatch in ") + merge + ": old=" + std::to_string(held) +
           ", new=" + std::to_string(fresh) + ", fallback to reload_all";
}

}  // namespace

bool DispDataTimer::_dispatch_stale() const
{
    // Before any dispatch there is nothing to be stale.
    if (!_pending_dispatch_addrs)
        return false;
    // Another sample unit is stale too: minute rows must not extend a one-second grid.
    return !same_tag_set(*_pending_dispatch_addrs, address) || pendingDispatchUnit_ != sample_unit;
}

bool DispDataTimer::_reject_stale_dispatch()
{
    if (!_dispatch_stale())
        return false;
    spdlog::warn(
        "Tags changed while query was in flight, discarding stale data and re-dispatching "
        "reload_all");
    // The window is recomputed for the current tags and unit. The reload also overwrites
    // _pending_dispatch_addrs, so its own result passes this test.
    const auto [start, end] = _get_time_range();
    _handle_reload_type(kReloadAll, start, end);
    return true;
}

void DispDataTimer::_on_append_right(const std::vector<qint64>& timestamps,
                                     const FloatMatrix& values)
{
    if (_reject_stale_dispatch())
        return;
    // start_ts is the requested window start, not the fifth-last stamp the query read from, and it
    // decides which held bucket rows are kept.
    _append_right(_extend_start.value_or(0), _extend_end.value_or(0), timestamps, values);
}

void DispDataTimer::_on_append_left(const std::vector<qint64>& timestamps,
                                    const FloatMatrix& values)
{
    if (_reject_stale_dispatch())
        return;
    _append_left(_extend_start.value_or(0), _extend_end.value_or(0), timestamps, values);
}

void DispDataTimer::_append_right(qint64 start_ts, qint64 /*end_ts*/,
                                  const std::vector<qint64>& timestamps, const FloatMatrix& values)
{
    GraphData& held = graph_data_global;
    // Matrices whose column counts differ cannot be joined row by row, so the fresh rows are
    // published as a full reload would publish them.
    if (held.data_array.cols() != values.cols()) {
        spdlog::warn(columnMismatchText("_append_right", held.data_array.cols(), values.cols()));
        _reload_all_data(timestamps, values);
        return;
    }
    // The step is 1 for one-second rows, else the aggregate table's step.
    const qint64 step = grid_step_of(sample_unit);
    // The merge works in place when kept plus fresh rows equal the held row count. Example: 100
    // held rows with rows 3..94 kept (92) and 8 fresh ones give 100. Otherwise a new matrix is
    // built.
    if (!merge_right_in_place(held.time_array, held.data_array, start_ts, step, timestamps,
                              values))
        storeHeld(
            merge_right(held.time_array, held.data_array, start_ts, step, timestamps, values));
    _notify_data_ready();
}

void DispDataTimer::_append_left(qint64 /*start_ts*/, qint64 end_ts,
                                 const std::vector<qint64>& timestamps, const FloatMatrix& values)
{
    const GraphData& held = graph_data_global;
    if (held.data_array.cols() != values.cols()) {
        spdlog::warn(columnMismatchText("_append_left", held.data_array.cols(), values.cols()));
        _reload_all_data(timestamps, values);
        return;
    }
    // Held row 0 is dropped, and held rows up to the first stamp at or after end_ts follow the
    // fresh rows, which were read up to the old first stamp.
    storeHeld(merge_left(held.time_array, held.data_array, end_ts, timestamps, values));
    _notify_data_ready();
}

void DispDataTimer::_subset_data(qint64 start_ts, qint64 end_ts)
{
    const GraphData& held = graph_data_global;
    // This keeps held rows from the first stamp >= start_ts through the first stamp >= end_ts. No
    // query runs, so no in-flight mark is set.
    storeHeld(cut_out(held.time_array, held.data_array, start_ts, end_ts));
    _notify_data_ready();
}
