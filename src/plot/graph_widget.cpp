/*
 * Builds and drives the trend plot, reading the tag rows from table_data_global and the samples
 * from graph_data_global. The constructor sets up a buffered cursor layer, the y-scale label
 * items, MAXLINE TrendCurves, the cursor line, the date label and the hidden floating cursor
 * window, and connects them through slot_guard. A data notification goes through
 * on_graph_data_ready, whose _drawing and _pending flags turn a notification that arrives
 * mid-redraw into one later redraw instead of a nested one. update_plot then refills the curves,
 * time axis, cursor, wheel step and y labels, and queues one replot. Mouse, wheel and leave events
 * move the cursor and the hovered row; cursor moves emit the values the floating window lists, and
 * hover changes restyle curves and are forwarded to the same window.
 */
#include "plot/graph_widget.h"

#include "plot/cursor_line.h"
#include "plot/cursor_rules.h"
#include "plot/curve_pen.h"
#include "plot/curve_values.h"
#include "plot/drawing_repair.h"
#include "plot/floating_data_window.h"
#include "plot/hover_pick.h"
#include "plot/plot_clock.h"
#include "plot/plot_constants.h"
#include "plot/time_ticks.h"
#include "plot/trend_curve.h"
#include "plot/y_scale.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "shims/tick_axis.h"
#include "shims/tick_shift.h"
#include "support/text_format.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <limits>

namespace {

// at() throws std::out_of_range for an index outside the shared table.
const TableDatum& rowAt(int row) { return table_data_global.tableData.at(row); }

// True only for 0..size-1, so the -1 meaning "none" is rejected.
bool isTableRow(int row)
{
    return row >= 0 && row < static_cast<int>(table_data_global.tableData.size());
}

}  // namespace

GraphWidget::GraphWidget(QWidget* parent)
    : QCustomPlot(parent), hover_pixel_radius(plot_const::HOVER_PIXEL_RADIUS)
{
    // Put in force by the first plot rather than when the library is loaded: its log line then
    // reaches the log that main() configures, and it still comes before any plot draws.
    tick_shift::_apply();
    // The bottom axis is drawn by tick_shift's edge axis; set_x_ticks gives it explicit positions
    // and labels.
    time_axis_ = tick_shift::install_edge_axis(*axisRect(), QCPAxis::atBottom);
    // Registered so QVector<double>, the payload of cursorValueChangedSignal, can cross queued
    // connections.
    qRegisterMetaType<QVector<double>>("QVector<double>");

    // QCustomPlot has no menu of its own; the plot's menu is the only one.
    setContextMenuPolicy(Qt::CustomContextMenu);
    slot_guard::connect(this, &QWidget::customContextMenuRequested, this,
                        &GraphWidget::show_context_menu);
    slot_guard::connect(this, &QCustomPlot::afterReplot, this,
                        [this] { plot_drawing::ask_again_for_dropped_replot(*this); });

    // The cursor and the y-scale labels live on a buffered layer above the curves, so moving
    // the cursor repaints that layer alone.
    addLayer(plot_const::CURSOR_LAYER, layer("axes"), QCustomPlot::limAbove);
    cursor_layer_ = layer(plot_const::CURSOR_LAYER);
    cursor_layer_->setMode(QCPLayer::lmBuffered);

    setMouseTracking(true);

    // Labels start empty at x 0; update_y_label later fills their text and moves them to the left
    // end of the time range, keeping each at height k * Y_LABEL_STEP.
    for (int k = 0; k < plot_const::Y_LABEL_COUNT; ++k) {
        auto* item = new QCPItemText(this);
        item->setLayer(cursor_layer_);
        item->setSelectable(false);
        item->setText(QString());
        // The lowest label hangs above its height so that it stays inside the view.
        item->setPositionAlignment(k == 0 ? Qt::AlignLeft | Qt::AlignBottom
                                          : Qt::AlignLeft | Qt::AlignTop);
        item->setColor(Qt::black);
        // A transparent brush and no pen: text only, with no box behind it.
        item->setBrush(QBrush(QColor(255, 255, 255, 0)));
        item->setPen(Qt::NoPen);
        item->position->setCoords(0.0, k * plot_const::Y_LABEL_STEP);
        y_axis_text_items.append(item);
    }

    // With QCustomPlot's own drag and zoom off, only the overrides below move the cursor.
    setInteractions(QCP::Interactions());

    // Grid pens come with the theme.
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setVisible(true);
        axis->setSubTicks(false);
    }

    const QFont tickFont;
    xAxis->setTickLabelFont(tickFont);
    // Room for the two-line time labels below the plot area.
    const int bottomHeight = QFontMetrics(tickFont).height() * 2 + 8;
    // Fixed margins, 0 at the sides, so the plot area spans the full widget width.
    axisRect()->setAutoMargins(QCP::msNone);
    axisRect()->setMargins(QMargins(0, plot_const::TOP_MARGIN_PX, 0, bottomHeight));

    set_x_ticks();

    // pdi_list index equals tag row; update_single_line_style skips rows the table does not have
    // yet.
    for (int i = 0; i < MAXLINE; ++i)
        pdi_list.append(new TrendCurve(xAxis, yAxis));
    for (int i = 0; i < MAXLINE; ++i)
        update_single_line_style(i);

    QPen cursorPen(QColor(255, 0, 0));
    cursorPen.setWidth(plot_const::CURSOR_PEN_WIDTH_PX);
    cursorPen.setCosmetic(true);
    v_line = new CursorLine(*this, *cursor_layer_, cursorPen, 0.0, this);
    // Moved before it is connected, so construction emits no cursor values.
    v_line->setValue(static_cast<double>(plot_now_sec() - plot_const::CURSOR_START_OFFSET_SEC));
    slot_guard::connect(v_line, &CursorLine::positionChanged, this, &GraphWidget::cursor_moved);

    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->adjustSize();
    // Places the label over the cursor's pixel and writes its date.
    update_label();

    QSharedPointer<QCPAxisTickerText> valueTicker(new QCPAxisTickerText);
    for (int k = 0; k < plot_const::Y_LABEL_COUNT; ++k) {
        const double y = k * plot_const::Y_LABEL_STEP;
        // Text ticks at the label heights written with zero decimals, so the grid lines match the
        // y-scale labels.
        valueTicker->addTick(y, textfmt::fixedText(y, 0));
    }
    valueTicker->setSubTickCount(0);
    yAxis->setTicker(valueTicker);
    yAxis->setRange(plot_const::VIEW_BOTTOM, plot_const::VIEW_TOP);
    // Tick marks and grid only: the y-scale labels write the selected row's scale.
    yAxis->setTickLabels(false);

    _drawing = false;
    _pending = false;
    time_step_sec = 1;

    cursor_window = new FloatingDataWindow(QString::fromLatin1(plot_const::FLOATING_TITLE_CURSOR),
                                           QString::fromLatin1(plot_const::FLOATING_MODE_CURSOR),
                                           this);
    cursor_window->move(plot_const::FLOATING_START_X, plot_const::FLOATING_START_Y);
    cursor_window->hide();
    slot_guard::connect(this, &GraphWidget::cursorValueChangedSignal, cursor_window,
                        &FloatingDataWindow::update_values);
    slot_guard::connect(this, &GraphWidget::hoverRowChangedSignal, cursor_window,
                        &FloatingDataWindow::set_highlight_row);

    setup_context_menu();
    // Starts in the light theme, matching the light action that setup_context_menu checks.
    set_light_mode();
}

void GraphWidget::set_x_ticks()
{
    // time_ticks derives the visible range and the tick positions and labels from the shared time
    // stamps and the current time.
    const TimeTicks ticks = time_ticks(graph_data_global.time_array, plot_now_sec());
    xAxis->setRange(ticks.lower, ticks.upper);
    time_axis_->setTicks(ticks.positions, ticks.labels);
}

void GraphWidget::on_graph_data_ready()
{
    // A notification during a redraw only marks _pending; several such notifications collapse into
    // one follow-up redraw.
    if (_drawing) {
        _pending = true;
        return;
    }
    _drawing = true;
    update_plot();
}

QSize GraphWidget::sizeHint() const
{
    return QSize(QCustomPlot::sizeHint().width(), plot_const::PREFERRED_HEIGHT_PX);
}

void GraphWidget::update_plot()
{
    // Ends the redraw on every way out, an early return or an exception included, so the guard
    // cannot stay set; a notification that came meanwhile gets one more redraw.
    struct EndOfRedraw {
        GraphWidget* plot;
        ~EndOfRedraw()
        {
            plot->_drawing = false;
            if (plot->_pending) {
                plot->_pending = false;
                // A zero-delay timer runs the follow-up after control returns to the event loop,
                // so it never nests inside the redraw that just ended.
                QTimer::singleShot(0, plot,
                                   slot_guard::guarded(plot, &GraphWidget::on_graph_data_ready));
            }
        }
    } endOfRedraw{this};

    // Without time stamps the curves, axis and cursor keep what they showed before.
    if (graph_data_global.time_array.empty())
        return;
    _update_plot_steps();
}

void GraphWidget::_update_plot_steps()
{
    // Order matters: curves, then the new time range, then the cursor is clamped into that range
    // before cursor_moved reads values at it; the queued replot merges all changes into one
    // repaint.
    for (int i = 0; i < pdi_list.size(); ++i)
        _set_curve_points(i);
    set_x_ticks();
    update_cursor_value();
    cursor_moved();
    update_scroll_step_from_unit();
    update_y_label();
    replot(QCustomPlot::rpQueuedReplot);
}

void GraphWidget::_set_curve_points(int row)
{
    const TableDatum& r = rowAt(row);
    const ColumnView y = graph_data_global.get_data(r.DBID);
    // An empty column (for example a row with no tag) clears the curve so no stale points stay
    // drawn.
    if (y.empty()) {
        pdi_list[row]->data()->clear();
        return;
    }
    pdi_list[row]->data()->set(
        normalised_points(graph_data_global.time_array, y, r.LowerLimit, r.UpperLimit), true);
    update_single_line_style(row);
}

void GraphWidget::update_single_plot(int row)
{
    // Ignores rows outside the table or the curve list, and does nothing before any time data
    // exists.
    if (!isTableRow(row) || row >= pdi_list.size() || graph_data_global.time_array.empty())
        return;
    _set_curve_points(row);
    update_cursor_value();
    cursor_moved();
    update_y_label();
    replot(QCustomPlot::rpQueuedReplot);
}

void GraphWidget::update_single_line_style(int row)
{
    if (!isTableRow(row) || row >= pdi_list.size())
        return;
    const TableDatum& r = rowAt(row);
    pdi_list[row]->setPen(
        curve_pen(r.Color, static_cast<int>(r.LineStyle), _line_width_for_row(row)));
    // A hidden curve is also passed as null to hover picking, so it cannot be hovered.
    pdi_list[row]->setVisible(r.Show);
    // Queued, so restyling many rows in a row costs one repaint.
    replot(QCustomPlot::rpQueuedReplot);
}

int GraphWidget::_line_width_for_row(int row) const
{
    return curve_width(rowAt(row).LineWidth, row == hovered_row);
}

void GraphWidget::clear_plot()
{
    // The time axis is kept; with selected_row -1, update_y_label blanks the labels.
    selected_row = -1;
    set_hovered_row(-1);
    for (TrendCurve* curve : pdi_list)
        curve->data()->clear();
    update_cursor_value();
    update_y_label();
    replot(QCustomPlot::rpQueuedReplot);
}

// ---- Cursor ---------------------------------------------------------------------------------

void GraphWidget::cursor_moved()
{
    const auto values =
        cursor_values(v_line->value(), graph_data_global, table_data_global.tableData);
    // With no values nothing is emitted and the date label is not moved.
    if (!values)
        return;
    emit cursorValueChangedSignal(*values);
    update_label();
}

void GraphWidget::update_label()
{
    const double x_pos = v_line->value();
    const double px = xAxis->coordToPixel(x_pos);
    // date_label_left places the label from the cursor's pixel, the label width and the widget
    // width.
    label->move(date_label_left(px, label->width(), width()), plot_const::CURSOR_LABEL_TOP_PX);
    // Only times in 0..max qint64 are converted; a negative value or NaN (which fails both tests)
    // keeps the old text.
    if (x_pos >= 0 && x_pos < static_cast<double>(std::numeric_limits<qint64>::max())) {
        label->setText(textfmt::localDateTimeText(static_cast<qint64>(x_pos),
                                                  plot_const::CURSOR_LABEL_FORMAT));
        label->adjustSize();
    }
}

void GraphWidget::update_cursor_value()
{
    const QCPRange range = xAxis->range();
    // Keeps the cursor inside the time range, for example after the window moved forward.
    v_line->setValue(clamp_to_range(v_line->value(), range.lower, range.upper));
}

void GraphWidget::update_scroll_step_from_unit()
{
    time_step_sec = step_for_unit(graph_data_global.sample_unit);
}

void GraphWidget::custom_wheel_event(QWheelEvent* event)
{
    // A wheel turn outside the axis rect is ignored so the parent can take it.
    if (!axisRect()->outerRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    // Whichever way the wheel turns, its delta moves the cursor.
    const QPoint angle = event->angleDelta();
    // A horizontal-only wheel still moves the cursor.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const QCPRange range = xAxis->range();
    // wheel_target turns the delta and time_step_sec into a new time, clamped to the visible
    // range.
    v_line->setValue(wheel_target(v_line->value(), delta, time_step_sec, range.lower, range.upper));
    event->accept();
}

bool GraphWidget::event(QEvent* event)
{
    // Every event runs under repairing_failure, paint and queued replot included.
    return plot_drawing::repairing_failure(*this,
                                           [this, event] { return QCustomPlot::event(event); });
}

void GraphWidget::wheelEvent(QWheelEvent* event)
{
    slot_guard::run_guarded([this, event] { custom_wheel_event(event); });
}

void GraphWidget::mousePressEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([this, event] {
        // A left press jumps the cursor to the clicked time and starts a drag; the base handler
        // still runs.
        if (event->button() == Qt::LeftButton) {
            dragging_cursor_ = true;
            v_line->setValue(xAxis->pixelToCoord(event->pos().x()));
        }
        QCustomPlot::mousePressEvent(event);
    });
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([this, event] {
        // Hover is recomputed on every move; set_hovered_row does nothing when the row is
        // unchanged.
        set_hovered_row(_find_hovered_row(event->pos()));
        // The drag needs the button still held, so a release missed elsewhere does not leave the
        // cursor following the mouse.
        if (dragging_cursor_ && (event->buttons() & Qt::LeftButton))
            v_line->setValue(xAxis->pixelToCoord(event->pos().x()));
        QCustomPlot::mouseMoveEvent(event);
    });
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([this, event] {
        if (event->button() == Qt::LeftButton)
            dragging_cursor_ = false;
        QCustomPlot::mouseReleaseEvent(event);
    });
}

// ---- Hover ----------------------------------------------------------------------------------

void GraphWidget::leaveEvent(QEvent* event)
{
    slot_guard::run_guarded([this, event] {
        // Leaving the widget clears the hover so no curve stays widened.
        set_hovered_row(-1);
        QCustomPlot::leaveEvent(event);
    });
}

int GraphWidget::_find_hovered_row(const QPoint& pos) const
{
    std::vector<const QCPGraphDataContainer*> curves;
    curves.reserve(pdi_list.size());
    for (const TrendCurve* curve : pdi_list)
        curves.push_back(curve->visible() ? curve->data().data() : nullptr);
    HoverView view;
    // The view's ranges and pixel size let find_hovered_row measure distances in pixels.
    view.x0 = xAxis->range().lower;
    view.x1 = xAxis->range().upper;
    view.y0 = yAxis->range().lower;
    view.y1 = yAxis->range().upper;
    view.width_px = axisRect()->width();
    view.height_px = axisRect()->height();
    return find_hovered_row(curves, xAxis->pixelToCoord(pos.x()), yAxis->pixelToCoord(pos.y()),
                            view, hover_pixel_radius);
}

void GraphWidget::set_hovered_row(int row)
{
    if (row == hovered_row)
        return;
    const int old_row = hovered_row;
    hovered_row = row;
    // The old row is restyled to its normal width, then the new one widened; -1 is skipped by the
    // bounds checks.
    if (old_row >= 0 && old_row < pdi_list.size())
        update_single_line_style(old_row);
    if (row >= 0 && row < pdi_list.size())
        update_single_line_style(row);
    // Emitted for -1 too, so the floating window drops its highlight.
    emit hoverRowChangedSignal(row);
}

// ---- Y-scale labels -------------------------------------------------------------------------

void GraphWidget::on_selected_row_changed(int row)
{
    selected_row = row;
    update_y_label();
}

void GraphWidget::update_y_label()
{
    // A selected table row without a tag (negative DBID) counts as empty.
    const bool emptyRow = selected_row < MAXLINE && isTableRow(selected_row) &&
                          rowAt(selected_row).DBID < 0;
    if (selected_row < 0 || emptyRow) {
        for (QCPItemText* item : y_axis_text_items)
            item->setText(QString());
        _replot_cursor_layer();
        return;
    }
    const double x0 = xAxis->range().lower;
    // The 0..100 view is kept for a selected row at or beyond MAXLINE or outside the table.
    double upper = plot_const::VIEW_TOP;
    double lower = plot_const::VIEW_BOTTOM;
    QColor colour = Qt::black;
    if (selected_row < MAXLINE && isTableRow(selected_row)) {
        const TableDatum& r = rowAt(selected_row);
        upper = r.UpperLimit;
        lower = r.LowerLimit;
        const QColor rowColour(r.Color);
        // An invalid colour string leaves the labels black.
        if (rowColour.isValid())
            colour = rowColour;
    }
    // y_scale_texts gives one text per label height, from the row's lower and upper limits.
    const QStringList texts = y_scale_texts(lower, upper);
    QFont font(plot_const::Y_LABEL_FONT_FAMILY, plot_const::Y_LABEL_FONT_POINTS);
    font.setBold(true);
    for (int k = 0; k < y_axis_text_items.size() && k < texts.size(); ++k) {
        QCPItemText* item = y_axis_text_items[k];
        item->setText(texts[k]);
        item->setColor(colour);
        item->setFont(font);
        // Labels follow the left end of the time range and keep their heights.
        item->position->setCoords(x0, item->position->coords().y());
    }
    _replot_cursor_layer();
}

void GraphWidget::_replot_cursor_layer()
{
    // Only the buffered cursor layer repaints, again under repairing_failure.
    plot_drawing::repairing_failure(*this, [this] { cursor_layer_->replot(); });
}
