#include "acquisition/work_task.h"

#include "acquisition/acquisition_constants.h"
#include "acquisition/refresh_plan.h"
#include "vontrel/db_error.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace acquisition {

void register_result_types()
{
    static const bool registered = [] {
        qRegisterMetaType<std::vector<qint64>>("std::vector<qint64>");
        qRegisterMetaType<FloatMatrix>("FloatMatrix");
        return true;
    }();
    (void)registered;
}

}  // namespace acquisition

using namespace acquisition;

WorkTask::WorkTask(vontrel::ConnectionPtr db_conn_, std::vector<qint64> address_,
                   vontrel::AwareDateTime start_time_, vontrel::AwareDateTime end_time_,
                   QString sample_unit_, QRecursiveMutex* conn_lock_)
    : QRunnable(),
      signals_(new WorkerSignals),
      db_conn(std::move(db_conn_)),
      address(std::move(address_)),
      start_time(start_time_),
      end_time(end_time_),
      sample_unit(std::move(sample_unit_)),
      conn_lock(conn_lock_)
{
    acquisition::register_result_types();
}

std::unique_lock<QRecursiveMutex> WorkTask::_conn_lock() const
{
    if (conn_lock)
        return std::unique_lock<QRecursiveMutex>(*conn_lock);
    return {};
}

SeriesResult WorkTask::read() const
{
    const auto guard = _conn_lock();
    if (!db_conn)
        throw vontrel::DbError("no database connection");
    if (sample_unit == kUnitSec)
        return fetch_tsdata_aligned_arrays(*db_conn, address, start_time, end_time);
    if (const auto table = aggregate_table_of(sample_unit))
        return fetch_aggregated_tsdata_aligned_arrays(*db_conn, *table, kAggregateValueColumn,
                                                      address, start_time, end_time);
    throw std::invalid_argument("unknown sample unit '" + sample_unit.toStdString() + "'");
}

void WorkTask::run()
{
    bool delivering = false;
    try {
        // An empty or reversed range reads nothing and takes no lock.
        const SeriesResult result = end_time > start_time ? read() : SeriesResult{};
        delivering = true;
        emit signals_->data_ready(result.times, result.values);
        return;
    } catch (...) {
        _report_failure(std::current_exception(), delivering);
    }
}

void WorkTask::_report_failure(const std::exception_ptr& error, bool delivering) const noexcept
{
    // The error's own text lives as long as `error`: naming it needs no memory.
    const char* what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        // Not a std::exception: it has no text of its own.
    }
    // The timer queries again only after an outcome: a result that could not be handed over is
    // reported as an error, and a report that cannot be composed still ends in data_error.
    std::string failure;
    try {
        failure = delivering ? std::string("cannot deliver the query result: ") + what : what;
    } catch (...) {
        // The error's own text serves.
    }
    const char* text = failure.empty() ? what : failure.c_str();
    try {
        spdlog::error(std::string("Error in WorkTask: ") + text);
    } catch (...) {
        // Without a log line the error is still signalled.
    }
    std::optional<QString> message;
    try {
        message = QString::fromUtf8(text);
    } catch (...) {
        // The fixed text is signalled instead.
    }
    try {
        const auto guard = _conn_lock();
        if (db_conn)
            db_conn->rollback();
    } catch (...) {
        // The first failure is the one to report.
    }
    _emit_error(message);
}

void WorkTask::_emit_error(const std::optional<QString>& message) const noexcept
{
    // Static text: the last resort needs no memory of its own.
    static const QString unreported =
        QStringLiteral("the query failed and its error could not be reported");
    try {
        emit signals_->data_error(message ? *message : unreported);
        return;
    } catch (...) {
        // Tried once more with the fixed text, which needs no copy of a message.
    }
    try {
        emit signals_->data_error(unreported);
    } catch (...) {
        // Without memory even for the signal, the timer's next start is all that is left.
    }
}
