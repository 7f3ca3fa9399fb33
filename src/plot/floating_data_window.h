#pragma once

// A small frameless overlay inside the trend plot listing each shown tag row with its value at
// the plot cursor ("cursor" mode) or its newest value ("realtime" mode), the hovered curve's
// line highlighted. Dragged with the left button, font size by wheel or menu.

#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class ValueLineLabel;

class FloatingDataWindow : public QWidget {
    Q_OBJECT
public:
    explicit FloatingDataWindow(const QString& title = QStringLiteral("Data"),
                                const QString& mode = QStringLiteral("cursor"),
                                QWidget* parent = nullptr);

    QLabel* title_label = nullptr;
    // Label i shows tag row i.
    QVector<ValueLineLabel*> value_labels;
    // The row whose line is highlighted; -1 none.
    int highlight_row = -1;

    int font_size() const { return _font_size; }
    const QString& mode() const { return _mode; }
    // The values of the latest update_values call.
    const QVector<double>& last_cursor_values() const { return _last_cursor_values; }
    bool dragging() const { return _dragging; }

    // Applies the style sheet with the current font size.
    void set_theme();
    // Changes the font size by `delta` pixels; a change that would leave 8..40 is dropped.
    void change_font_size(int delta);
    // Takes values from "cursor" or "realtime" from now on; the lines change at the next update.
    void switch_mode(const QString& mode);

    // Runs the window's context menu at a global position and returns the chosen action
    // (nullptr: dismissed). QMenu::exec unless a test puts in its own answer.
    std::function<QAction*(QMenu&, const QPoint&)> run_context_menu;

signals:
    void modeChanged(const QString& mode);

public slots:
    // Rebuilds every line from the shared rows and `cursor_values` (the plot's MAXLINE values at
    // its cursor; empty: none), then shows the window exactly when some row is shown.
    void update_values(const QVector<double>& cursor_values = {});
    void set_highlight_row(int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Fits the lines to the plot again when the plot is resized.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How wide a line may be so that the window stays within its parent at its position.
    int line_width_limit() const;

    int _font_size;
    QString _mode;
    QVector<double> _last_cursor_values;
    bool _dragging = false;
    QPoint _drag_start_pos;
};
