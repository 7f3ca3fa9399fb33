#pragma once

#include "shared/series_load.h"
#include "support/float_matrix.h"
#include "vontrel/aware_time.h"
#include "vontrel/connection.h"

#include <QMetaType>
#include <QObject>
#include <QRecursiveMutex>
#include <QRunnable>
#include <QString>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(FloatMatrix)

namespace acquisition {

// Makes the result payloads deliverable through queued connections. Idempotent.
void register_result_types();

}  // namespace acquisition

// The two outcomes of a query task. Lives in the thread that built the task (the GUI thread);
// its signals are emitted from the pool thread and so reach GUI-thread receivers queued.
class WorkerSignals : public QObject {
    Q_OBJECT
public:
    WorkerSignals() : QObject(nullptr) {}

signals:
    void data_ready(const std::vector<qint64>& times, const FloatMatrix& values);
    void data_error(const QString& message);
};

// One read of one time range for a list of tags, run once on a pool thread. Emits exactly one
// of data_ready and data_error; nothing escapes run().
class WorkTask : public QRunnable {
public:
    // `db_conn` is shared so that it outlives the task's use of it; `conn_lock` (may be null:
    // then nothing is locked) must outlive the task.
    WorkTask(vontrel::ConnectionPtr db_conn, std::vector<qint64> address,
             vontrel::AwareDateTime start_time, vontrel::AwareDateTime end_time,
             QString sample_unit = QStringLiteral("sec"), QRecursiveMutex* conn_lock = nullptr);

    void run() override;

    // The guard held while the connection is in use: the lock, or nothing without one.
    std::unique_lock<QRecursiveMutex> _conn_lock() const;

    // The task's signal object belongs to the GUI thread while the pool thread destroys the
    // task, so it is handed to the GUI thread's event loop for deletion.
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    // ("signals" itself is a Qt keyword.)
    const std::unique_ptr<WorkerSignals, DeleteLater> signals_;
    const vontrel::ConnectionPtr db_conn;
    const std::vector<qint64> address;
    const vontrel::AwareDateTime start_time;
    const vontrel::AwareDateTime end_time;
    const QString sample_unit;
    QRecursiveMutex* const conn_lock;

private:
    SeriesResult read() const;
    // Logs the failure, rolls the connection back and emits data_error; whatever fails on the
    // way, data_error is emitted, with a fixed text when the message cannot be composed.
    void _report_failure(const std::exception_ptr& error, bool delivering) const noexcept;
    void _emit_error(const std::optional<QString>& message) const noexcept;
};
