/*
 * Builds the main window from two tabs and a status bar, and links the viewer tab's timer and span
 * control to the status texts. The status-bar slots ignore the signals' arguments and read the
 * shared table and graph globals when they run. The plot's request for its tags is turned into an
 * export handover and switches to the export tab. Closing stops the display-data timer, unless an
 * export thread is still running.
 */
#include "app/app_frame.h"

#include "acquisition/disp_data_timer.h"
#include "app/app_constants.h"
#include "app/export_handover.h"
#include "app/viewer_tab_widget.h"
#include "app/window_texts.h"
#include "export/csv_out_widget.h"
#include "log_config/log_config.h"
#include "plot/graph_widget.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"
#include "support/program_icon.h"
#include "timenav/span_control.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

AppFrame::AppFrame() : QMainWindow(nullptr)
{
    // This must come first: the connects below dereference viewerTab_widget and its timer, which
    // initUI creates.
    initUI();
    // After the viewer tab's own receivers of these signals, so they run first.
    slot_guard::connect(viewerTab_widget->disp_data_timer.get(),
                        &DispDataTimer::current_data_ready_signal, this,
                        &AppFrame::update_status_bar_left);
    // Entering or leaving history mode and each new graph result both refresh the right-hand text.
    slot_guard::connect(viewerTab_widget->spanControl, &SpanControl::set_history_mode_signal, this,
                        &AppFrame::update_status_bar_right);
    slot_guard::connect(viewerTab_widget->disp_data_timer.get(),
                        &DispDataTimer::graph_data_ready_signal, this,
                        &AppFrame::update_status_bar_right);
}

void AppFrame::initUI()
{
    resize(app_const::WINDOW_WIDTH_PX, app_const::WINDOW_HEIGHT_PX);
    // The title names the product version and the shared database settings.
    setWindowTitle(window_title(log_config::product_version(), TSDBConn::tsdb_cfg));
    setWindowIcon(programIcon(QLatin1String(app_const::WINDOW_ICON_PATH)));

    auto* central_widget = new QWidget;
    setCentralWidget(central_widget);
    auto* main_layout = new QVBoxLayout(central_widget);
    main_layout->setContentsMargins(0, 0, 0, 0);

    tab_widget = new QTabWidget;
    main_layout->addWidget(tab_widget);

    // The tabs are added in this order, so the export tab has index 1, which is EXPORT_TAB_INDEX,
    // the index _on_add_to_exportor switches to.
    viewerTab_widget = new ViewerTabWidget(this);
    tab_widget->addTab(viewerTab_widget, QStringLiteral("Viewer"));
    exportor_widget = new CsvOutWidget(this);
    tab_widget->addTab(exportor_widget, QStringLiteral("Exportor"));

    slot_guard::connect(viewerTab_widget->graph_widget, &GraphWidget::add_to_exportor_signal, this,
                        &AppFrame::_on_add_to_exportor);
    // This runs last because it reads the viewer tab's timer connection.
    create_status_bar();
}

void AppFrame::create_status_bar()
{
    auto* status_bar = new QStatusBar;
    setStatusBar(status_bar);
    status_left_label = new QLabel(QString());
    status_bar->addWidget(status_left_label);
    status_right_label = new QLabel(QString());
    status_bar->addPermanentWidget(status_right_label);
    // Once, at construction: a later loss or reconnection does not change it.
    status_left_label->setText(
        connection_status_text(viewerTab_widget->disp_data_timer->tsdb_conn != nullptr));
}

void AppFrame::update_status_bar_left()
{
    // When no text can be made, the label keeps its previous text.
    if (const auto text = current_time_status_text(table_data_global.timeInfo.currenttime))
        status_left_label->setText(*text);
}

void AppFrame::update_status_bar_right()
{
    const TimeInfo& info = table_data_global.timeInfo;
    // As on the left, a missing text leaves the label unchanged.
    if (const auto text =
            refresh_status_text(info.running_mode, info.fresh_rate, graph_data_global.fresh_time))
        status_right_label->setText(*text);
}

void AppFrame::_on_add_to_exportor()
{
    // The tag list and range are taken from the globals at the moment of the request.
    const ExportHandover handover = export_handover(table_data_global, graph_data_global);
    exportor_widget->load_screen_tags(handover.tag_ids, handover.start_ts, handover.end_ts);
    tab_widget->setCurrentIndex(app_const::EXPORT_TAB_INDEX);
}

void AppFrame::closeEvent(QCloseEvent* event)
{
    slot_guard::run_guarded([this, event] {
        // A null worker_thread means no export has been started, so it is tested before isRunning.
        if (exportor_widget->worker_thread && exportor_widget->worker_thread->isRunning()) {
            ui_seam::warning(
                this, QStringLiteral("Data Exporting"),
                QStringLiteral("Brennix is exporting data, please wait or cancel before close."));
            event->ignore();
            return;
        }
        // The timer is cleaned up before the base class accepts the close.
        if (viewerTab_widget->disp_data_timer)
            viewerTab_widget->disp_data_timer->cleanup();
        QMainWindow::closeEvent(event);
    });
}
