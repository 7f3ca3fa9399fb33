#pragma once

// The trend plot: the MAXLINE tag rows as curves over the shared time window, each row's limits
// mapped onto one fixed 0..100 view, with a time cursor, hover highlighting and y-scale labels.

#include <qcustomplot.h>

#include <QList>
#include <QVector>
#include <QtGlobal>

class CursorLine;
class QLabel;
class TrendCurve;
namespace tick_shift {
class EdgeAxis;
}

class GraphWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraphWidget(QWidget* parent = nullptr);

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

protected:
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

    tick_shift::EdgeAxis* time_axis_ = nullptr;
    QCPLayer* cursor_layer_ = nullptr;
    bool _drawing = false;
    bool _pending = false;
    bool dragging_cursor_ = false;
};
