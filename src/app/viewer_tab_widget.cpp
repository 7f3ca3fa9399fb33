/*
 * Builds the viewer tab and connects its four parts: the plot, the tag table, the time bar and the
 * display-data timer that the tab owns. The plot sits above the table in a vertical splitter, and
 * the time bar sits below them in an untitled group. Table edits reach the plot and the timer, and
 * timer data reaches the plot and the table. Time-bar choices set the timer's mode, and plot
 * cursor moves come back to the table. The widgets must exist before they are connected. The tab
 * also saves and loads screenshot files, either through file dialogs or from a PNG dropped onto
 * it.
 */
#include "app/viewer_tab_widget.h"

#include "acquisition/disp_data_timer.h"
#include "app/app_constants.h"
#include "app/window_texts.h"
#include "plot/graph_widget.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"
#include "table/data_grid_panel.h"
#include "timenav/period_selector.h"
#include "timenav/period_table.h"
#include "timenav/span_control.h"

#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

ViewerTabWidget::ViewerTabWidget(QWidget* parent)
    : QWidget(parent), disp_data_timer(std::make_unique<DispDataTimer>())
{
    initUI();
    // Made only once all four exist, so nothing they emit while being built reaches another.
    connectWidgets();
    // Without this Qt delivers no drag events, and dragEnterEvent and dropEvent would never run.
    setAcceptDrops(true);
}

ViewerTabWidget::~ViewerTabWidget() = default;

void ViewerTabWidget::initUI()
{
    auto* layout = new QVBoxLayout(this);
    const int m = app_const::VIEWER_MARGIN_PX;
    layout->setContentsMargins(m, m, m, m);

    // The splitter and its widgets are made without a parent. Adding the splitter to the layout
    // makes this tab own them.
    auto* splitter = new QSplitter(Qt::Vertical);
    graph_widget = new GraphWidget();
    splitter->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(graph_widget);
    table_widget = new dataGridPanel();
    splitter->addWidget(table_widget);
    layout->addWidget(splitter);

    auto* group = new QGroupBox(QString());
    auto* groupLayout = new QVBoxLayout;
    groupLayout->setContentsMargins(0, 0, 0, 0);
    spanControl = new SpanControl();
    groupLayout->addWidget(spanControl);
    group->setLayout(groupLayout);
    layout->addWidget(group);
}

// Qt calls the slots of one signal in the order they were connected; the main window connects
// its status-bar slots after these.
void ViewerTabWidget::connectWidgets()
{
    // The timer lives in a unique_ptr rather than as a Qt child, so connect is handed the raw
    // pointer.
    DispDataTimer* timer = disp_data_timer.get();
    slot_guard::connect(table_widget, &dataGridPanel::yHiLOChangedSignal, graph_widget,
                        &GraphWidget::update_single_plot);
    slot_guard::connect(table_widget, &dataGridPanel::lineStyleChangedSignal, graph_widget,
                        &GraphWidget::update_single_line_style);
    slot_guard::connect(table_widget, &dataGridPanel::rowSelectedSignal, graph_widget,
                        &GraphWidget::on_selected_row_changed);
    slot_guard::connect(timer, &DispDataTimer::graph_data_ready_signal, graph_widget,
                        &GraphWidget::on_graph_data_ready);
    // The time bar drives the timer's mode and history reads through these three connections.
    slot_guard::connect(spanControl, &SpanControl::time_ctrl_change_signal, timer,
                        &DispDataTimer::set_runtime_mode);
    slot_guard::connect(spanControl, &SpanControl::set_history_mode_signal, timer,
                        &DispDataTimer::set_history_mode);
    slot_guard::connect(spanControl, &SpanControl::read_history_data_signal, timer,
                        &DispDataTimer::read_history_data);
    slot_guard::connect(graph_widget, &GraphWidget::cursorValueChangedSignal, table_widget,
                        &dataGridPanel::update_cursor_value);
    slot_guard::connect(timer, &DispDataTimer::current_data_ready_signal, table_widget,
                        &dataGridPanel::update_current_value);
    slot_guard::connect(graph_widget, &GraphWidget::zoom_in_signal, spanControl,
                        &SpanControl::cursor_zoom_in);
    // load_screenshot relies on this connection when it emits tagChangedSignal after restoring
    // rows.
    slot_guard::connect(table_widget, &dataGridPanel::tagChangedSignal, timer,
                        &DispDataTimer::edit_addr_tags);
    slot_guard::connect(graph_widget, &GraphWidget::save_screenshot_signal, this,
                        &ViewerTabWidget::open_save_dialog);
    slot_guard::connect(table_widget, &dataGridPanel::clearPlotSignal, graph_widget,
                        &GraphWidget::clear_plot);
    slot_guard::connect(graph_widget, &GraphWidget::load_setting_signal, this,
                        &ViewerTabWidget::load_file);

    // The selector announced its first period while the bar was still being built, before
    // anyone listened: the first window is the period it shows, not the time info's default.
    const qint64 shownPeriod =
        periods::seconds_of_label(spanControl->periodSelector()->combo()->currentText()).value();
    table_data_global.timeInfo.duration_sec = shownPeriod;
    // The refresh rate is derived from the same shown period, so the duration and the rate stay
    // consistent from the start.
    table_data_global.timeInfo.fresh_rate = PeriodSelector::get_fresh_rate(shownPeriod);
}

void ViewerTabWidget::open_save_dialog()
{
    // The proposed name uses the window's end time, or now while the end is unset or negative.
    const QString proposed = default_screenshot_name(table_data_global.timeInfo.endtime,
                                                     QDateTime::currentSecsSinceEpoch());
    const QString filepath = ui_seam::getSaveFileName(this, QStringLiteral("Save File"), proposed,
                                                      QLatin1String(app_const::PNG_FILE_FILTER));
    // An empty path is taken as a cancelled dialog, and nothing is written.
    if (!filepath.isEmpty())
        take_screenshot(filepath);
}

void ViewerTabWidget::load_file()
{
    const QString file_path = ui_seam::getOpenFileName(this, QStringLiteral("Open File"), QString(),
                                                       QLatin1String(app_const::PNG_FILE_FILTER));
    if (!file_path.isEmpty())
        load_screenshot(file_path);
}

void ViewerTabWidget::dragEnterEvent(QDragEnterEvent* event)
{
    slot_guard::run_guarded([&] {
        // Any drag carrying URLs is accepted here. The file type is checked only when the drop
        // arrives.
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    });
}

void ViewerTabWidget::dropEvent(QDropEvent* event)
{
    slot_guard::run_guarded([this, event] {
        const QList<QUrl> urls = event->mimeData()->urls();
        if (urls.isEmpty())
            return;
        // Only the first dropped URL is used. toLocalFile gives an empty string for a non-file
        // URL, which then fails the extension test.
        const QString path = urls.first().toLocalFile();
        // The extension test ignores case, so "SHOT.PNG" is loaded as well.
        if (path.toLower().endsWith(QLatin1String(".png")))
            load_screenshot(path);
    });
}
