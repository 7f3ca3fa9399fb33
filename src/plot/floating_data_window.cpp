/*
 * Builds a frameless overlay that lists one line per shared tag row and keeps it in step with the
 * plot. The constructor stacks a title label over MAXLINE hidden value labels, all transparent to
 * the mouse, so that presses, moves and the wheel reach the window itself. update_values stores
 * the latest cursor values, asks floating_pad::value_lines for the lines built from the shared
 * table's rows, the mode and the highlighted row, and shows just the labels that get a line.
 * set_highlight_row reruns update_values with the stored values. The context menu and the wheel
 * change the mode or font size, a left-button drag moves the window inside its parent, and each
 * event handler's work runs under slot_guard::run_guarded.
 */
#include "plot/floating_data_window.h"

#include "plot/floating_lines.h"
#include "plot/plot_constants.h"
#include "plot/value_line_label.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

FloatingDataWindow::FloatingDataWindow(const QString& title, const QString& mode, QWidget* parent)
    : QWidget(parent)
{
    // No window type: with a parent it stays a child drawn inside the plot.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // set_theme below reads this, so it has to be set before that call.
    _font_size = plot_const::FLOATING_FONT_PX;
    _mode = mode;
    // -1 matches no row index, so no line is highlighted until set_highlight_row picks one.
    highlight_row = -1;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(plot_const::FLOATING_MARGIN_PX, plot_const::FLOATING_MARGIN_PX,
                               plot_const::FLOATING_MARGIN_PX, plot_const::FLOATING_MARGIN_PX);
    layout->setSpacing(plot_const::FLOATING_SPACING_PX);

    title_label = new QLabel(title, this);
    // This name matches the style sheet's QLabel#TitleLabel rule, which makes the title bold with
    // padding below it.
    title_label->setObjectName(QStringLiteral("TitleLabel"));
    title_label->setTextFormat(Qt::PlainText);
    title_label->setAlignment(Qt::AlignCenter);
    // Presses, moves and the wheel over the labels belong to the window (dragging, font size).
    title_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(title_label);

    // All labels are made up front and start hidden; update_values only shows or hides them and
    // sets their text.
    for (int i = 0; i < MAXLINE; ++i) {
        auto* label = new ValueLineLabel(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->hide();
        layout->addWidget(label);
        value_labels.append(label);
    }

    _dragging = false;
    _drag_start_pos = QPoint();
    // The default runs the menu's own modal loop; whatever is put in here must return the chosen
    // action or nullptr.
    run_context_menu = [](QMenu& menu, const QPoint& pos) { return menu.exec(pos); };
    set_theme();
    // A plot made narrower would otherwise hide the values until the next ones arrive.
    if (parent)
        parent->installEventFilter(this);
}

void FloatingDataWindow::set_theme()
{
    setStyleSheet(floating_pad::overlay_style_sheet(_font_size));
}

void FloatingDataWindow::update_values(const QVector<double>& cursor_values)
{
    _last_cursor_values = cursor_values;
    // One entry per row up to MAXLINE; a row that is hidden or has a negative DBID comes back
    // empty, and so does its label.
    const auto lines = floating_pad::value_lines(table_data_global.tableData, _mode,
                                                 _last_cursor_values, highlight_row);
    const int lineWidthLimit = line_width_limit();
    bool anyShown = false;
    for (int i = 0; i < value_labels.size(); ++i) {
        ValueLineLabel* label = value_labels[i];
        label->setWidthLimit(lineWidthLimit);
        // lines can be shorter than value_labels when there are fewer rows, so labels past its end
        // hide.
        if (i < static_cast<int>(lines.size()) && lines[i]) {
            label->setLine(*lines[i]);
            label->show();
            anyShown = true;
        } else {
            label->hide();  // its old text stays, unseen
        }
    }
    // The window shows only while at least one line does; adjustSize then fits it to the lines
    // that are shown.
    setVisible(anyShown);
    adjustSize();
}

bool FloatingDataWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the parent matter here, since the width limit depends on the parent's width.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        slot_guard::run_guarded([&] {
            const int lineWidthLimit = line_width_limit();
            for (ValueLineLabel* label : qAsConst(value_labels))
                label->setWidthLimit(lineWidthLimit);
            adjustSize();
        });
    }
    // The event is passed on to the base class rather than consumed here, so the plot still
    // handles its own resize.
    return QWidget::eventFilter(watched, event);
}

int FloatingDataWindow::line_width_limit() const
{
    // The window ends at the plot's right edge: beyond it a value would not be seen.
    const QWidget* plot = parentWidget();
    if (!plot)
        return QWIDGETSIZE_MAX;
    const QMargins margins = layout()->contentsMargins();
    // For example, a plot 800 wide, the window at x 600 and margins of 6 on each side give lines
    // up to 188 pixels.
    return plot->width() - x() - margins.left() - margins.right();
}

void FloatingDataWindow::set_highlight_row(int row)
{
    // Returning early on the same row skips a rebuild of every line.
    if (row == highlight_row)
        return;
    highlight_row = row;
    update_values(_last_cursor_values);
}

void FloatingDataWindow::change_font_size(int delta)
{
    const auto size = floating_pad::font_size_after(_font_size, delta);
    // nullopt means the new size would fall outside the allowed range, so the font stays as it is.
    if (!size)
        return;
    _font_size = *size;
    set_theme();
    adjustSize();
}

void FloatingDataWindow::switch_mode(const QString& mode)
{
    // Returning on the same mode also means modeChanged is never emitted for a non-change.
    if (mode == _mode)
        return;
    _mode = mode;
    // Any mode other than cursor gets the realtime title.
    title_label->setText(mode == QLatin1String(plot_const::FLOATING_MODE_CURSOR)
                             ? QString::fromLatin1(plot_const::FLOATING_TITLE_CURSOR)
                             : QString::fromLatin1(plot_const::FLOATING_TITLE_REALTIME));
    emit modeChanged(mode);
}

void FloatingDataWindow::contextMenuEvent(QContextMenuEvent* event)
{
    slot_guard::run_guarded([&] {
        QMenu menu(this);
        QAction* larger = menu.addAction(QStringLiteral("Increase Font (+)"));
        QAction* smaller = menu.addAction(QStringLiteral("Decrease Font (-)"));
        menu.addSeparator();
        QAction* cursorMode = menu.addAction(QStringLiteral("Show Cursor Value"));
        QAction* realtimeMode = menu.addAction(QStringLiteral("Show Current Value"));
        // The check marks show whichever of the two modes is current.
        const bool inCursorMode = _mode == QLatin1String(plot_const::FLOATING_MODE_CURSOR);
        cursorMode->setCheckable(true);
        cursorMode->setChecked(inCursorMode);
        realtimeMode->setCheckable(true);
        realtimeMode->setChecked(!inCursorMode);
        event->accept();

        // A dismissed menu returns nullptr, which matches no action, so nothing changes.
        QAction* chosen = run_context_menu(menu, event->globalPos());
        if (chosen == larger)
            change_font_size(plot_const::FLOATING_MENU_FONT_STEP_PX);
        else if (chosen == smaller)
            change_font_size(-plot_const::FLOATING_MENU_FONT_STEP_PX);
        else if (chosen == cursorMode)
            switch_mode(QString::fromLatin1(plot_const::FLOATING_MODE_CURSOR));
        else if (chosen == realtimeMode)
            switch_mode(QString::fromLatin1(plot_const::FLOATING_MODE_REALTIME));
    });
}

void FloatingDataWindow::wheelEvent(QWheelEvent* event)
{
    slot_guard::run_guarded([&] {
        // The wheel's steps are used directly as a change in pixels, so each step is one pixel.
        change_font_size(floating_pad::wheel_font_steps(event->angleDelta().y()));
        event->accept();  // never reaches the plot
    });
}

void FloatingDataWindow::mousePressEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([&] {
        if (event->button() == Qt::LeftButton) {
            _dragging = true;
            // The offset of the press inside the window is kept so that the grabbed point stays
            // under the mouse while dragging.
            _drag_start_pos = event->pos();
        }
        event->accept();
    });
}

void FloatingDataWindow::mouseMoveEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([&] {
        event->accept();
        if (!_dragging)
            return;
        // Takes the grab offset off the mouse position and maps the result to the parent's
        // coordinates, giving the window's new top-left corner.
        const QPoint wanted = mapToParent(event->pos() - _drag_start_pos);
        const QWidget* parent = parentWidget();
        // Without a parent the position is not clamped.
        move(parent ? floating_pad::clamped_position(wanted, size(), parent->size()) : wanted);
    });
}

void FloatingDataWindow::mouseReleaseEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([&] {
        // A release of any button ends the drag.
        _dragging = false;
        event->accept();
    });
}
