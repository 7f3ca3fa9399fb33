#pragma once

// The display-data timer: keeps graph_data_global and the rows' current values filled for the
// displayed tags and the chosen window, in runtime mode (periodic, window ending at the server's
// time) and history mode (fixed window). Lives in the GUI thread; queries run one at a time on
// its own one-thread pool and come back queued.

#include "acquisition/timer_services.h"
#include "support/float_matrix.h"
#include "vontrel/connection.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

class DispDataTimer : public QObject {
    Q_OBJECT
public:
    // Connects with TSDBConn::tsdb_cfg (30 s connect time-out); without a connection the
    // object still comes into being and every refresh tries again.
    DispDataTimer();
    explicit DispDataTimer(acquisition::TimerServices services);
    ~DispDataTimer() override;

    // Stops the timer, waits for the pool, closes the connection. Results and errors still
    // queued afterwards are dropped.
    void cleanup();

    // sample_unit from duration_sec.
    void set_sample_unit();
    // Re-reads tags, window length, sample unit, refresh period and window end from
    // table_data_global.
    void change_reader();

    // The requested window (start, end): ending at the server's time when live (the local
    // clock when the server cannot tell), else at end_timestamp.
    std::pair<qint64, qint64> _get_time_range();
    // "reload_all", "subset", "left_extend" or "right_extend" against graph_data_global.
    QString _need_reload_all(qint64 start, qint64 end) const;
    // Carries a strategy out: a query on the pool, or the cut-out at once.
    void _handle_reload_type(const QString& strategy, qint64 start, qint64 end);

    using ResultSlot = void (DispDataTimer::*)(const std::vector<qint64>&, const FloatMatrix&);
    void _start_worker(qint64 start, qint64 end, ResultSlot callback);

    void _notify_data_ready();
    void _update_current_values();

    // Stale results: queried for another tag set or another sample unit than the current one.
    bool _dispatch_stale() const;
    bool _reject_stale_dispatch();

    void _append_right(qint64 start_ts, qint64 end_ts, const std::vector<qint64>& timestamps,
                       const FloatMatrix& values);
    void _append_left(qint64 start_ts, qint64 end_ts, const std::vector<qint64>& timestamps,
                      const FloatMatrix& values);
    void _subset_data(qint64 start_ts, qint64 end_ts);

    // A query task has been dispatched and its result or error not yet handled.
    bool query_in_flight() const { return queryInFlight_; }

    vontrel::ConnectionPtr tsdb_conn;
    QRecursiveMutex conn_lock;
    bool _current_live = false;
    QThreadPool thread_pool;  // after conn_lock: destroyed (and drained) before it
    QTimer* timer = nullptr;
    std::vector<qint64> address;  // ascending tag ids, each once
    qint64 duration_sec = 10;
    qint64 end_timestamp = -1;  // -1: live
    int fresh_rate = 1;
    QString sample_unit;
    int data_error_count = 0;
    std::optional<std::vector<qint64>> _pending_dispatch_addrs;
    std::optional<qint64> _extend_start;
    std::optional<qint64> _extend_end;

signals:
    void graph_data_ready_signal();
    void current_data_ready_signal();

public slots:
    void set_runtime_mode();
    void set_history_mode();
    void read_history_data();
    void edit_addr_tags();
    // One refresh of the held window; skipped while a query is in flight.
    void start_worker_thread();

    void _reload_all_data(const std::vector<qint64>& timestamps, const FloatMatrix& values);
    void _on_append_right(const std::vector<qint64>& timestamps, const FloatMatrix& values);
    void _on_append_left(const std::vector<qint64>& timestamps, const FloatMatrix& values);
    void _handle_data_error(const QString& msg);

private:
    // The tasks' results pass here first: only the first outcome of the latest dispatch counts,
    // and only while the object is not cleaned up. Clears the in-flight mark.
    bool acceptResult(quint64 dispatch);
    // A history request that came while a query was in flight, run once its result is handled.
    void runDeferredRequest();
    vontrel::ConnectionPtr openConnection() const;
    void reconnect();

    acquisition::TimerServices services_;
    bool queryInFlight_ = false;
    quint64 dispatchSerial_ = 0;
    // The sample unit of the last dispatch, for the stale test.
    QString pendingDispatchUnit_;
    bool historyRequestDeferred_ = false;
    bool cleanedUp_ = false;
};
