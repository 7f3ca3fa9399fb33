#pragma once

// The trend plot: the MAXLINE tag rows as curves over the shared time window, each row's limits
// mapped onto one fixed 0..100 view, with a time cursor, hover highlighting, y-scale labels, a
// floating value window, a context menu (zoom around the cursor, screen CSV file, hand-over to
// the export tab, screenshot, themes) and light and dark themes for the whole application.

#include <qcustomplot.h>

#include <QList>
#include <QVector>
#include <QtGlobal>

class CursorLine;
class FloatingDataWindow;
class QAction;
class QLabel;
class QMenu;
struct PlotTheme;
class TrendCurve;
namespace tick_shift {
class EdgeAxis;
}

class GraphWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraphWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The row whose limits the y-scale labels show; -1 none.
    int selected_row = -1;
    // The row of the curve under the mouse; -1 none. Changed only by set_hovered_row.
    int hovered_row = -1;
    int hover_pixel_radius;
    // Six y-scale labels at the heights 0, 20, .., 100.
    QList<QCPItemText*> y_axis_text_items;
    // Curve i draws tag row i.
    QVector<TrendCurve*> pdi_list;
    // The time cursor; its value is the cursor time in epoch seconds.
    CursorLine* v_line = nullptr;
    // The cursor's date and time, in the top margin.
    QLabel* label = nullptr;
    // Seconds the cursor moves per wheel notch.
    int time_step_sec = 1;
    // Lists the shown rows' values at the cursor; fed by the two signals below.
    FloatingDataWindow* cursor_window = nullptr;

    // The context menu and its entries, built once.
    QMenu* context_menu = nullptr;
    QAction* zoom_in_action = nullptr;
    QAction* zoom_out_action = nullptr;
    QAction* export_current_action = nullptr;
    QAction* add_to_exportor_action = nullptr;
    QAction* export_screenshot_action = nullptr;
    QAction* load_setting_action = nullptr;
    QAction* light_action = nullptr;
    QAction* dark_action = nullptr;

    // The time axis (bottom), drawn under the edge-label rule.
    tick_shift::EdgeAxis* time_axis() const { return time_axis_; }

    // Full redraw from the shared graph data; ends the redraw guard on every way out.
    void update_plot();
    // Ticks and range of the time axis from the shared time stamps.
    void set_x_ticks();
    // Date label over the cursor.
    void update_label();
    // Pulls the cursor into the visible time range.
    void update_cursor_value();
    // Wheel step from the shared sample unit.
    void update_scroll_step_from_unit();
    // Moves the cursor by the wheel's steps, clamped to the visible range; never zooms.
    void custom_wheel_event(QWheelEvent* event);
    // Makes `row` the hovered row: restyles the old and new row, emits hoverRowChangedSignal.
    void set_hovered_row(int row);
    // Writes the six y-scale labels for the selected row.
    void update_y_label();
    // Builds the context menu; once, from the constructor.
    void setup_context_menu();
    // Asks for a file and writes the plotted window of every row with a tag to it as CSV.
    // Without data or tags it does nothing; throws std::runtime_error when the file cannot be
    // written.
    void export_data();

signals:
    void cursorValueChangedSignal(const QVector<double>& values);
    void zoom_in_signal(int direction, qint64 time);
    void save_screenshot_signal();
    void load_setting_signal();
    void add_to_exportor_signal();
    void hoverRowChangedSignal(int row);

public slots:
    void on_graph_data_ready();
    void update_single_plot(int row);
    void update_single_line_style(int row);
    void clear_plot();
    void on_selected_row_changed(int row);
    void cursor_moved();
    // Pops the context menu up at `pos` (widget pixels) and carries out the chosen entry. A
    // failure (a file that cannot be written) is thrown; connected through slot_guard, it ends
    // in the program's unhandled-error hook.
    void show_context_menu(const QPoint& pos);
    // Themes for the plot and the whole application; `checked` (from the menu) is ignored.
    void set_light_mode(bool checked = false);
    void set_dark_mode(bool checked = false);

protected:
    // Every event, the queued replot's call and the paint among them, runs under the repair of a
    // failed drawing (drawing_repair.h).
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int _line_width_for_row(int row) const;
    int _find_hovered_row(const QPoint& pos) const;
    void _set_curve_points(int row);
    void _update_plot_steps();
    void _apply_theme(const PlotTheme& theme);
    void _replot_cursor_layer();

    tick_shift::EdgeAxis* time_axis_ = nullptr;
    QCPLayer* cursor_layer_ = nullptr;
    bool _drawing = false;
    bool _pending = false;
    bool dragging_cursor_ = false;
};
