#pragma once

// The tag table: the MAXLINE shared tag rows, one table row each, with their values, limits and
// line settings. It edits the shared rows in place and announces every change by a signal whose
// payload is at most a row index; receivers read the row themselves.

#include "table/table_constants.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVector>

class LineStyleComboBox;
class QCheckBox;
class QComboBox;
class QPushButton;
struct TableDatum;

class dataGridPanel : public QTableWidget {
    Q_OBJECT
public:
    // Fixed-width columns (field, minimum width in pixels); the rest of the viewport goes to the
    // tag name and description columns.
    static constexpr const auto& FIXED_COLUMNS = table_const::FIXED_COLUMNS;

    explicit dataGridPanel(
        QWidget* parent = nullptr,
        const QString& language = QString::fromLatin1(table_const::DEFAULT_LANGUAGE));

    // Field name of the tag row -> column index.
    QMap<QString, int> column_mapping;
    // Language key ("en", "zh") -> the header texts in column order.
    QMap<QString, QStringList> column_headers;
    QString language;

    // True while a width pass runs (and from construction until the first one): header resizes
    // then are not the user's.
    bool _is_distributing = false;
    // The user has dragged a flexible column since the last pass that shared the space.
    bool _user_resized_flex = false;

    // Rewrites every cell and row widget from the shared rows; the table emits nothing meanwhile.
    void update_table();

    void load_headers();
    void center_all_items();
    void set_column_readonly(int column);

    // Builds the row menu for this cell, runs it and returns when it has closed.
    void show_context_menu(int row, int column);

    // Nearest row above / below that holds a tag, or -1.
    int get_prev_valid_row(int current_row) const;
    int get_next_valid_row(int current_row) const;

    // Exchanges two shared rows whole, refreshes, and announces the new tag order.
    void swap_rows(int row1, int row2);

    void _init_column_modes();
    void _apply_minimum_widths();
    void _distribute_remaining_space();
    void _on_flex_section_resized(int logicalIndex, int oldSize, int newSize);

signals:
    void yHiLOChangedSignal(int row);
    void tagChangedSignal();
    void rowSelectedSignal(int row);
    void lineStyleChangedSignal(int row);
    void clearPlotSignal();

public slots:
    void on_selection_changed();
    void on_linewidth_combobox_changed(int row);
    void on_checkbox_state_changed(int state, int row);
    // The values of all rows at the plot's cursor; a list of any other length than MAXLINE is
    // ignored.
    void update_cursor_value(const QVector<double>& value_list);
    void update_current_value();
    void on_cell_changed(int row, int column);
    void on_cell_double_click(int row, int column);
    void set_limits_from_row(int target_row, int source_row);
    void auto_scale_limits_range(int row, int denominator, int numerator_start, int numerator_end);
    void move_row_up(int row);
    void move_row_down(int row);
    void copy_item(int row, int column);
    void delete_row(int row);
    void edit_name(int row);
    void open_color_dialog(int row);
    void on_line_style_change(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int _column(const char* field) const;
    // The shared row behind table row `row`, or nullptr outside the table.
    TableDatum* _row_data(int row) const;
    void _set_cell_text(int row, const char* field, const QString& text);
    QString _cell_text(int row, const char* field) const;

    QCheckBox* _show_check_box(int row) const;
    QPushButton* _color_button(int row) const;
    LineStyleComboBox* _style_combo(int row) const;
    QComboBox* _width_combo(int row) const;

    void _create_row_widgets();
    void _write_row_limits(int row, double upper, double lower);
};
