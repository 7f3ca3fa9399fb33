#include "export/worker_thread.h"

#include "export/export_constants.h"
#include "export/export_rows.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"

#include <spdlog/spdlog.h>

#include <pthread.h>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

using namespace csv_export;

WorkerThread::WorkerThread(const ExportInfo& export_info, ExportServices services)
    : QThread(nullptr),
      dbid_list(export_info.dbid_list),
      dbid_list2(distinct_ids(export_info.dbid_list)),
      start_time(ts_to_aware(static_cast<double>(export_info.start_time_stamp))),
      end_time(ts_to_aware(static_cast<double>(export_info.end_time_stamp))),
      file_name(export_info.file_name),
      sampling_time(export_info.sampling_time),
      tag_list(export_info.tag_list),
      settings_(TSDBConn::tsdb_cfg),
      services_(std::move(services))
{
    slot_guard::connect(this, &WorkerThread::stop_signal, this, &WorkerThread::stop);
}

WorkerThread::~WorkerThread()
{
    // QThread aborts the program when destroyed while running.
    _is_running = false;
    wait();
}

std::vector<TimeBlock> WorkerThread::get_time_intervals() const
{
    return time_blocks(start_time, end_time, MAX_TIME_INTERVAL.count());
}

std::vector<std::vector<qint64>> WorkerThread::get_dbid_chunks() const
{
    return id_chunks(dbid_list2, MAX_DBID_CHUNK_SIZE);
}

std::unique_ptr<ExportCsvFile> WorkerThread::_init_csv_writer() const
{
    return std::make_unique<ExportCsvFile>(file_name, header_row_utf8(tag_list));
}

SeriesResult WorkerThread::_process_data_chunk(std::vector<qint64> timestamps, FloatMatrix data,
                                               const std::vector<qint64>& dbid_chunk)
{
    // Fill before thinning: a kept second shows the last value at or before it, and the
    // carried value is the block's last second whether or not that second is kept.
    fill_gaps_and_carry(data, dbid_chunk, first_fill_nan_value_dict);
    SeriesResult rows{std::move(timestamps), std::move(data)};
    keep_sampled_rows(rows, sampling_time);
    return rows;
}

void WorkerThread::_write_data_rows(ExportCsvFile& writer, const std::vector<qint64>& timestamps,
                                    const FloatMatrix& data) const
{
    writer.append(data_rows_utf8(timestamps, data));
}

void WorkerThread::_update_progress(qint64 current, qint64 total)
{
    emit progress_updated(progress_percent(current, total));
}

void WorkerThread::stop()
{
    emit progress_updated(0);
    _is_running = false;
}

void WorkerThread::run()
{
    // A file-size limit must fail the write (EFBIG) rather than end the whole program through
    // SIGXFSZ, wherever this module runs; the signal goes to the writing thread.
    sigset_t fileSizeSignal;
    sigemptyset(&fileSizeSignal);
    sigaddset(&fileSizeSignal, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &fileSizeSignal, nullptr);

    std::unique_ptr<ExportCsvFile> writer;
    vontrel::ConnectionPtr conn;
    try {
        if (_run_export(writer, conn)) {
            // Stored before it is reported: the tab calls 100 a success.
            writer->close();
            emit progress_updated(100);
        }
    } catch (const std::exception& e) {
        _fail(e.what());
    } catch (...) {
        _fail("unknown error");
    }
    // The file first, then the connection.
    writer.reset();
    if (conn)
        conn->close();
}

bool WorkerThread::_run_export(std::unique_ptr<ExportCsvFile>& writer,
                               vontrel::ConnectionPtr& conn)
{
    first_fill_nan_value_dict.clear();
    for (const qint64 id : dbid_list)
        first_fill_nan_value_dict[id] = 0.0;
    const std::vector<TimeBlock> intervals = get_time_intervals();
    const std::vector<std::vector<qint64>> chunks = get_dbid_chunks();
    qint64 counter = 0;

    // The file before the connection: a bad path costs no connection attempt.
    writer = _init_csv_writer();
    conn = services_.open_connection(settings_);

    for (const TimeBlock& block : intervals) {
        if (!_is_running)
            return false;
        std::optional<std::vector<qint64>> timestamps_union;
        std::map<qint64, std::vector<float>> data_dict;
        for (const std::vector<qint64>& chunk : chunks) {
            if (!_is_running)
                return false;
            SeriesResult fetched = services_.fetch(*conn, chunk, block.start, block.end);
            if (fetched.times.empty())
                continue;
            SeriesResult rows =
                _process_data_chunk(std::move(fetched.times), std::move(fetched.values), chunk);
            if (!timestamps_union) {
                timestamps_union = rows.times;
            } else if (*timestamps_union != rows.times) {
                spdlog::error("时间戳在不同 chunk 中不一致: " + block.start.text() + " ~ " +
                              block.end.text());
                throw std::runtime_error("跨 chunk 的时间戳不一致");
            }
            for (std::size_t i = 0; i < chunk.size(); ++i)
                data_dict[chunk[i]] = columnOf(rows.values, i).toVector();
            if constexpr (ENABLE_DB_SLEEP)
                services_.pause(DB_SLEEP_INTERVAL);
        }
        if (timestamps_union) {
            const FloatMatrix final_data =
                assemble_block(dbid_list, timestamps_union->size(), data_dict);
            _write_data_rows(*writer, *timestamps_union, final_data);
        }
        ++counter;
        _update_progress(counter, static_cast<qint64>(intervals.size()));
    }
    return true;
}

void WorkerThread::_fail(const char* what) noexcept
{
    try {
        spdlog::error(std::string("导出错误: ") + what);
    } catch (...) {
        // Unlogged, the export still ends as a failure below.
    }
    try {
        stop();
    } catch (...) {
        // The progress is not reset, but the export stops all the same.
        _is_running = false;
    }
}
