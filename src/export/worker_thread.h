#pragma once

#include "export/export_csv_file.h"
#include "export/export_info.h"
#include "export/export_plan.h"
#include "export/export_services.h"
#include "shared/series_load.h"
#include "support/float_matrix.h"
#include "vontrel/aware_time.h"
#include "vontrel/conn_settings.h"

#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

// One CSV export on a thread of its own: reads the range in blocks of at most two hours and
// chunks of at most sixteen tags over a connection of its own, fills gaps forward, keeps the
// seconds on the sampling step and appends each block's rows to the file, reporting percent.
//
// The object belongs to the thread that built it (the GUI thread): stop() called there acts at
// once, while progress_updated and finished emitted by the export reach that thread queued, in
// order (the final 100 before finished). Nothing leaves run(): a failure is logged and ends the
// run through stop(). Destroying a running worker stops it and waits for its thread.
class WorkerThread : public QThread {
    Q_OBJECT

public:
    // Called on the GUI thread; takes a copy of TSDBConn::tsdb_cfg for the export's connection.
    // Throws std::out_of_range for a start or end that is no representable time.
    explicit WorkerThread(const ExportInfo& export_info,
                          ExportServices services = ExportServices::standard());
    ~WorkerThread() override;

    std::vector<csv_export::TimeBlock> get_time_intervals() const;
    std::vector<std::vector<qint64>> get_dbid_chunks() const;

    // Creates the file and writes the byte-order mark and the header row.
    std::unique_ptr<ExportCsvFile> _init_csv_writer() const;
    // Fills `data` forward from the carried values, updates them, then thins to the step.
    SeriesResult _process_data_chunk(std::vector<qint64> timestamps, FloatMatrix data,
                                     const std::vector<qint64>& dbid_chunk);
    void _write_data_rows(ExportCsvFile& writer, const std::vector<qint64>& timestamps,
                          const FloatMatrix& data) const;
    void _update_progress(qint64 current, qint64 total);

    const std::vector<qint64> dbid_list;
    const std::vector<qint64> dbid_list2;  // distinct ids, queried once per block
    const vontrel::AwareDateTime start_time;
    const vontrel::AwareDateTime end_time;
    const QString file_name;
    const qint64 sampling_time;
    const QStringList tag_list;
    // The value that fills a tag's gap at the start of the next block; set up by run().
    std::map<qint64, double> first_fill_nan_value_dict;

signals:
    void progress_updated(int percent);
    void stop_signal();

public slots:
    // Reports 0 and ends the export at its next check, before the next block or chunk; a query
    // or pause in progress completes first.
    void stop();

protected:
    void run() override;

private:
    // True when every block was written; false when a check found the export stopped.
    bool _run_export(std::unique_ptr<ExportCsvFile>& writer, vontrel::ConnectionPtr& conn);
    // Logs the error and stops; nothing escapes it, not even a failure of the log itself.
    void _fail(const char* what) noexcept;

    std::atomic<bool> _is_running{true};
    const vontrel::ConnSettings settings_;
    const ExportServices services_;
};
