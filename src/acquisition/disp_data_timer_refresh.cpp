// The refresh cycle of the display-data timer: window, decision, dispatch and publication.

#include "acquisition/acquisition_constants.h"
#include "acquisition/current_values.h"
#include "acquisition/disp_data_timer.h"
#include "acquisition/refresh_plan.h"
#include "acquisition/server_time.h"
#include "acquisition/work_task.h"
#include "shared/series_load.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <memory>
#include <mutex>

using namespace acquisition;

void DispDataTimer::start_worker_thread()
{
    // The pool's active-thread count drops before the queued result is handled, so it cannot
    // tell whether a result is still on its way; the in-flight mark can.
    if (address.empty() || queryInFlight_ || cleanedUp_)
        return;
    // A missing connection is reopened on each tick; if that fails, the tick is skipped and the
    // next one tries again.
    if (!tsdb_conn) {
        spdlog::warn("DispDataTimer connection lost, trying to reconnect...");
        try {
            tsdb_conn = openConnection();
        } catch (const std::exception&) {
            tsdb_conn.reset();
        }
        if (!tsdb_conn)
            return;
    }
    const auto [start, end] = _get_time_range();
    _handle_reload_type(_need_reload_all(start, end), start, end);
}

std::pair<qint64, qint64> DispDataTimer::_get_time_range()
{
    qint64 end = end_timestamp;
    if (end_timestamp < 0) {
        std::optional<qint64> server_now;
        {
            std::lock_guard<QRecursiveMutex> guard(conn_lock);
            // The lock is taken because a running task may be using the connection.
            server_now = _fetch_server_now(tsdb_conn.get());
        }
        if (server_now) {
            end = *server_now;
        } else {
            spdlog::warn("Failed to get server time, fallback to local time");
            end = static_cast<qint64>(services_.wall_clock());
        }
    }
    // Example: a server time of 1000 with duration_sec 10 gives (990, 1000).
    return {end - duration_sec, end};
}

QString DispDataTimer::_need_reload_all(qint64 start, qint64 end) const
{
    const HeldWindow held{graph_data_global.address, graph_data_global.sample_unit,
                          graph_data_global.time_array};
    return decide_refresh(held, address, sample_unit, start, end);
}

void DispDataTimer::_handle_reload_type(const QString& strategy, qint64 start, qint64 end)
{
    // Current values are shown only for data reaching the present, meaning a right extension or a
    // full reload of a live window. _update_current_values resets the flag after each publication.
    _current_live = strategy == kRightExtend || (strategy == kReloadAll && end_timestamp < 0);
    // These are recorded even for a subset, so a later result is compared with the tags and unit
    // of its own dispatch.
    _pending_dispatch_addrs = address;
    pendingDispatchUnit_ = sample_unit;

    if (strategy == kReloadAll) {
        _start_worker(start, end, &DispDataTimer::_reload_all_data);
    } else if (strategy == kSubset) {
        _subset_data(start, end);
    } else if (strategy == kLeftExtend) {
        _extend_start = start;
        _extend_end = end;
        // The read runs from the new start up to the oldest held stamp, and merge_left joins at
        // that stamp.
        _start_worker(start, graph_data_global.time_array.front(), &DispDataTimer::_on_append_left);
    } else if (strategy == kRightExtend) {
        _extend_start = start;
        _extend_end = end;
        // The read starts at the fifth-last held stamp, so the five newest held rows are replaced
        // by fresh ones.
        _start_worker(right_extension_start(graph_data_global.time_array), end,
                      &DispDataTimer::_on_append_right);
    } else {
        spdlog::error("Invalid data state: " + strategy.toStdString());
    }
}

void DispDataTimer::_start_worker(qint64 start, qint64 end, ResultSlot callback)
{
    // The task gets the connection with conn_lock. The tags and unit are copied at dispatch, while
    // the window is passed through ts_to_aware.
    auto task = std::make_unique<WorkTask>(tsdb_conn, address, ts_to_aware(start), ts_to_aware(end),
                                           sample_unit, &conn_lock);
    // Each dispatch gets a new serial, and only the newest serial passes acceptResult, so a
    // superseded task's outcome is dropped.
    const quint64 dispatch = ++dispatchSerial_;
    // Receivers bound to this object, so both arrive queued in the GUI thread.
    slot_guard::connect(
        task->signals_.get(), &WorkerSignals::data_ready, this,
        [this, dispatch, callback](const std::vector<qint64>& times, const FloatMatrix& values) {
            if (!acceptResult(dispatch))
                return;
            (this->*callback)(times, values);
            // This runs after the callback. If the callback dispatched again (a stale reload), the
            // deferred request waits for that result instead.
            runDeferredRequest();
        });
    slot_guard::connect(task->signals_.get(), &WorkerSignals::data_error, this,
                        [this, dispatch](const QString& msg) {
                            if (!acceptResult(dispatch))
                                return;
                            _handle_data_error(msg);
                            runDeferredRequest();
                        });
    // The mark is set before the task starts, so any tick until its outcome is handled is skipped.
    queryInFlight_ = true;
    thread_pool.start(task.release());
}

bool DispDataTimer::acceptResult(quint64 dispatch)
{
    // The first outcome of a dispatch counts: a task whose result could not be handed over
    // in full may report an error after it.
    if (cleanedUp_ || dispatch != dispatchSerial_ || !queryInFlight_)
        return false;
    // The mark is cleared before the callback runs, so the callback may dispatch again.
    queryInFlight_ = false;
    return true;
}

void DispDataTimer::runDeferredRequest()
{
    if (!historyRequestDeferred_ || queryInFlight_)
        return;
    historyRequestDeferred_ = false;
    start_worker_thread();
}

void DispDataTimer::_reload_all_data(const std::vector<qint64>& timestamps,
                                     const FloatMatrix& values)
{
    if (_reject_stale_dispatch())
        return;
    // The held window is replaced wholesale, and the row count follows the query.
    graph_data_global.time_array = timestamps;
    graph_data_global.data_array = values;
    _notify_data_ready();
}

void DispDataTimer::_notify_data_ready()
{
    // The current tags and unit match the query here, because a stale result was already rejected
    // above.
    graph_data_global.address = column_map(address);
    graph_data_global.sample_unit = sample_unit;
    graph_data_global.fresh_time = services_.wall_clock();
    TimeInfo& info = table_data_global.timeInfo;
    // In runtime mode the time bar's end follows the newest held stamp.
    if (info.running_mode == RUNTIME_MODE && !graph_data_global.time_array.empty())
        info.endtime = graph_data_global.time_array.back();
    _update_current_values();
    emit graph_data_ready_signal();
    emit current_data_ready_signal();
}

void DispDataTimer::_update_current_values()
{
    const GraphData& graph = graph_data_global;
    // Example: a subset or left extension leaves _current_live false, so every row's Current
    // becomes NaN.
    if (_current_live && !graph.time_array.empty() && graph.data_array.rows() > 0) {
        set_newest_values(table_data_global.tableData, column_map(address), graph.data_array);
        table_data_global.timeInfo.currenttime = graph.time_array.back();
    } else {
        clear_current_values(table_data_global.tableData);
    }
    _current_live = false;
}
