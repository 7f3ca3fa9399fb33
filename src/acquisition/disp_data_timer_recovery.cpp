// Query errors: count them, probe the connection now and then, reconnect when it is dead.

#include "acquisition/acquisition_constants.h"
#include "acquisition/disp_data_timer.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <mutex>
#include <string>

using namespace acquisition;

void DispDataTimer::_handle_data_error(const QString& msg)
{
    ++data_error_count;
    spdlog::warn("Data error detected: " + msg.toStdString());
    if (data_error_count % kProbeEveryErrors != 1)
        return;

    bool alive = false;
    {
        std::lock_guard<QRecursiveMutex> guard(conn_lock);
        if (tsdb_conn)
            alive = services_.probe(tsdb_conn.get());
    }
    if (alive)
        return;

    spdlog::info("Attempting to reconnect to database...");
    reconnect();
}

void DispDataTimer::reconnect()
{
    try {
        if (tsdb_conn) {
            // Under the lock: a task that still holds this connection must not be in the middle
            // of a read or rollback while it closes; afterwards it finds it closed.
            std::lock_guard<QRecursiveMutex> guard(conn_lock);
            tsdb_conn->close();
        }
        tsdb_conn.reset();
        tsdb_conn = openConnection();
        if (tsdb_conn) {
            spdlog::info("Reconnected to database successfully.");
            change_reader();
            start_worker_thread();
        }
    } catch (const std::exception& e) {
        spdlog::error(std::string("Reconnection failed: ") + e.what());
    }
}
