// The plot's context menu, its themes and the screen CSV file.

#include "plot/graph_widget.h"

#include "plot/cursor_line.h"
#include "plot/cursor_rules.h"
#include "plot/plot_clock.h"
#include "plot/plot_constants.h"
#include "plot/plot_theme.h"
#include "plot/screen_csv.h"
#include "shared/shared_state.h"
#include "shims/loop_bridge.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>

// Built once from the constructor; show_context_menu tells entries apart by comparing the stored
// action pointers.
void GraphWidget::setup_context_menu()
{
    context_menu = new QMenu(this);
    zoom_in_action = context_menu->addAction(QStringLiteral("Zoom In"));
    zoom_out_action = context_menu->addAction(QStringLiteral("Zoom Out"));
    context_menu->addSeparator();
    export_current_action = context_menu->addAction(QStringLiteral("Export Screen Data to CSV"));
    context_menu->addSeparator();
    add_to_exportor_action =
        context_menu->addAction(QStringLiteral("Add Screen Visible Tags To Exportor"));
    context_menu->addSeparator();
    export_screenshot_action =
        context_menu->addAction(QStringLiteral("Save Setting and Screenshot"));
    load_setting_action = context_menu->addAction(QStringLiteral("Load Setting"));
    context_menu->addSeparator();

    // No action group: each theme sets both check marks itself.
    QMenu* theme_menu = context_menu->addMenu(QStringLiteral("Theme"));
    light_action = theme_menu->addAction(QStringLiteral("Light Mode"));
    light_action->setCheckable(true);
    dark_action = theme_menu->addAction(QStringLiteral("Dark Mode"));
    dark_action->setCheckable(true);
    // Light starts checked because the constructor applies the light theme.
    light_action->setChecked(true);
    slot_guard::connect(light_action, &QAction::triggered, this, &GraphWidget::set_light_mode);
    slot_guard::connect(dark_action, &QAction::triggered, this, &GraphWidget::set_dark_mode);
}

void GraphWidget::show_context_menu(const QPoint& pos)
{
    // exec_menu blocks until the menu closes; a dismissed menu gives null and nothing happens.
    QAction* chosen = exec_menu(*context_menu, mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == zoom_in_action)
        emit zoom_in_signal(plot_const::ZOOM_IN_DIRECTION, cursor_zoom_time(v_line->value()));
    else if (chosen == zoom_out_action)
        emit zoom_in_signal(plot_const::ZOOM_OUT_DIRECTION, cursor_zoom_time(v_line->value()));
    else if (chosen == export_current_action)
        export_data();
    else if (chosen == add_to_exportor_action)
        emit add_to_exportor_signal();
    else if (chosen == export_screenshot_action)
        emit save_screenshot_signal();
    else if (chosen == load_setting_action)
        emit load_setting_signal();
}

// ---- Themes ---------------------------------------------------------------------------------

void GraphWidget::set_light_mode(bool)
{
    _apply_theme(light_theme());
}

void GraphWidget::set_dark_mode(bool)
{
    _apply_theme(dark_theme());
}

void GraphWidget::_apply_theme(const PlotTheme& theme)
{
    // The application style sheet is set only when a QApplication runs; under a plain
    // QCoreApplication the cast gives null.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(theme.application_style_sheet);
    setBackground(QBrush(theme.background));
    label->setStyleSheet(theme.date_label_style_sheet);

    // The grid takes the axis colour made translucent by GRID_ALPHA; a cosmetic pen keeps its
    // width whatever the plot's scale.
    QColor grid_colour = theme.axis_colour;
    grid_colour.setAlpha(plot_const::GRID_ALPHA);
    QPen grid_pen(grid_colour);
    grid_pen.setCosmetic(true);
    // All four sides, including axes that are not shown.
    for (QCPAxis::AxisType type :
         {QCPAxis::atLeft, QCPAxis::atBottom, QCPAxis::atRight, QCPAxis::atTop}) {
        for (QCPAxis* axis : axisRect()->axes(type)) {
            const QPen axis_pen(theme.axis_colour, plot_const::AXIS_PEN_WIDTH_PX, Qt::SolidLine);
            axis->setBasePen(axis_pen);
            axis->setTickPen(axis_pen);
            axis->setSubTickPen(axis_pen);
            axis->setTickLabelColor(theme.axis_colour);
            axis->setLabelColor(theme.axis_colour);
            // The grid does not follow the axis pens.
            axis->grid()->setPen(grid_pen);
        }
    }
    // Both check marks are set here, since clicking an already checked theme would otherwise
    // uncheck it.
    light_action->setChecked(theme.light);
    dark_action->setChecked(!theme.light);
    replot(QCustomPlot::rpQueuedReplot);
}

// ---- Screen CSV file ------------------------------------------------------------------------

void GraphWidget::export_data()
{
    // Everything is taken before the dialog runs: a refresh meanwhile does not reach the file.
    const std::optional<ScreenTable> table =
        screen_table(table_data_global.tableData, graph_data_global);
    // Taken before the dialog; nullopt when there is no data or no tag, and then no dialog
    // appears.
    if (!table)
        return;
    const QString path = ui_seam::getSaveFileName(
        this, QStringLiteral("Save Screen Data to CSV"), screen_export_file_name(plot_now_sec()),
        QStringLiteral("CSV file (*.csv);;All files (*)"));
    // A cancelled dialog gives an empty path.
    if (path.isEmpty())
        return;
    // write_screen_csv throws std::runtime_error when the file cannot be written.
    write_screen_csv(path, screen_csv_bytes(*table));
}
