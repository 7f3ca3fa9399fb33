// Construction, query parameters, modes and clean-up of the display-data timer.

#include "acquisition/disp_data_timer.h"

#include "acquisition/acquisition_constants.h"
#include "acquisition/refresh_plan.h"
#include "acquisition/work_task.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"

#include <exception>
#include <mutex>

using namespace acquisition;

DispDataTimer::DispDataTimer() : DispDataTimer(default_timer_services()) {}

DispDataTimer::DispDataTimer(TimerServices services)
    : QObject(nullptr), services_(std::move(services))
{
    // The result types are registered before any task can emit them.
    register_result_types();
    try {
        tsdb_conn = openConnection();
    } catch (const std::exception&) {
        // No connection yet; the first refresh tries again and says so.
        tsdb_conn.reset();
    }
    _current_live = false;
    // With one thread, queued tasks never run side by side on the shared connection.
    thread_pool.setMaxThreadCount(1);
    timer = new QTimer(this);
    slot_guard::connect(timer, &QTimer::timeout, this, &DispDataTimer::start_worker_thread);
    address.clear();
    duration_sec = 10;
    // -1 marks a live window, which _get_time_range ends at the server's time.
    end_timestamp = -1;
    fresh_rate = 1;
    sample_unit = kUnitSec;
    data_error_count = 0;
}

DispDataTimer::~DispDataTimer()
{
    // A running task still uses conn_lock and the connection.
    thread_pool.waitForDone();
}

vontrel::ConnectionPtr DispDataTimer::openConnection() const
{
    return services_.open_connection(TSDBConn::tsdb_cfg, kConnectTimeoutSec);
}

void DispDataTimer::cleanup()
{
    timer->stop();
    // This is set before draining, so outcomes the finishing task queues are refused by
    // acceptResult.
    cleanedUp_ = true;
    thread_pool.waitForDone();
    if (tsdb_conn) {
        // The lock keeps the close from overlapping any use of the connection that still holds
        // conn_lock.
        std::lock_guard<QRecursiveMutex> guard(conn_lock);
        tsdb_conn->close();
    }
}

void DispDataTimer::set_sample_unit() { sample_unit = sample_unit_for(duration_sec); }

void DispDataTimer::change_reader()
{
    // These are the unique ids of rows with a non-negative DBID, ascending, and they fix the
    // column order of every later query.
    address = displayed_tag_ids(table_data_global.tableData);
    const TimeInfo& info = table_data_global.timeInfo;
    duration_sec = info.duration_sec;
    set_sample_unit();
    fresh_rate = info.fresh_rate;
    // History mode without an endtime keeps the previous end_timestamp.
    if (info.running_mode == RUNTIME_MODE)
        end_timestamp = -1;
    else if (info.running_mode == HISTORY_MODE && info.endtime)
        end_timestamp = *info.endtime;
}

void DispDataTimer::set_runtime_mode()
{
    change_reader();
    // The timer is stopped before the immediate refresh so the period restarts from now.
    // fresh_rate is in seconds and is scaled to the milliseconds QTimer takes.
    timer->stop();
    start_worker_thread();
    timer->start(fresh_rate * 1000);
}

void DispDataTimer::set_history_mode() { timer->stop(); }

void DispDataTimer::read_history_data()
{
    // History windows are read once per request, so periodic ticks stop.
    timer->stop();
    change_reader();
    if (queryInFlight_) {
        // Dropping it would leave the time bar showing a window the plot never loads.
        historyRequestDeferred_ = true;
        return;
    }
    start_worker_thread();
}

void DispDataTimer::edit_addr_tags()
{
    // Any other mode leaves the timer untouched.
    const int mode = table_data_global.timeInfo.running_mode;
    if (mode == RUNTIME_MODE)
        set_runtime_mode();
    else if (mode == HISTORY_MODE)
        read_history_data();
}
