/*
 * Starts a CSV export from the export tab and re-enables its buttons when the export ends.
 * export_data reads the tags and times, asks for a file name and a confirmation, then replaces
 * worker_thread, connects its signals and starts it; on_task_completed runs when the worker's
 * thread finishes.
 */
#include "export/csv_out_widget.h"

#include "export/export_request.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

void CsvOutWidget::export_data()
{
    const csv_export::ExportTags tags = csv_export::read_export_tags(_export_list_texts());
    // Both times are taken as seconds since the epoch; request_refusal checks the tag count and
    // the time range.
    const qint64 start = start_time_edit->dateTime().toSecsSinceEpoch();
    const qint64 end = end_time_edit->dateTime().toSecsSinceEpoch();
    if (const auto refusal = csv_export::request_refusal(tags.ids.size(), start, end)) {
        ui_seam::information(this, QStringLiteral("Export Error"), *refusal);
        return;
    }
    // Sampling is parsed only once the request has passed its checks.
    const qint64 sampling = csv_export::parse_sampling_step(sampling_time_edit->text());

    const QString path = ui_seam::getSaveFileName(this, QStringLiteral("Save File"),
                                                  csv_export::proposed_file_name(end),
                                                  QStringLiteral("Text Files (*.csv);;All Files (*)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;

    ExportInfo info;
    info.dbid_list = tags.ids;
    info.tag_list = tags.names;
    info.start_time_stamp = start;
    info.end_time_stamp = end;
    info.sampling_time = sampling;
    info.file_name = path;

    const auto answer = ui_seam::question(this, QStringLiteral("Export Confirmation"),
                                          csv_export::confirmation_text(info),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;

    // Built aside first, so a worker that cannot be made leaves the previous one in place.
    auto worker = std::make_unique<WorkerThread>(info, worker_services);
    // The replaced worker has finished (Export is disabled while one runs); its destructor
    // waits for the last moments of its thread.
    worker_thread = std::move(worker);
    // Each new worker gets its own connections, including a fresh one from cancel_button to its
    // stop.
    slot_guard::connect(worker_thread.get(), &QThread::finished, this,
                        &CsvOutWidget::on_task_completed);
    slot_guard::connect(worker_thread.get(), &WorkerThread::progress_updated, progress_bar,
                        &QProgressBar::setValue);
    slot_guard::connect(cancel_button, &QPushButton::clicked, worker_thread.get(),
                        &WorkerThread::stop);
    // Export stays disabled until finished fires, which is why the worker replaced above has
    // always finished already.
    export_button->setEnabled(false);
    cancel_button->setEnabled(true);
    progress_bar->setValue(0);
    worker_thread->start();
}

void CsvOutWidget::on_task_completed()
{
    export_button->setEnabled(true);
    cancel_button->setEnabled(false);
    // Success is judged by the progress bar reaching 100, so an export stopped or failing below
    // that ends without a message.
    if (progress_bar->value() == 100)
        ui_seam::information(this, QStringLiteral("Export Complete"),
                             QStringLiteral("Data export to csv successfully!"));
}
