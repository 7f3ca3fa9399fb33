/*
 * Keeps the table's cells and row widgets in step with the shared rows, in both directions.
 * update_table paints every row from table_data_global while the table's own signals are blocked.
 * The widget slots and on_cell_changed each write one edited value back into the row behind it and
 * emit lineStyleChangedSignal or yHiLOChangedSignal with that row's index. The cursor and
 * current-value updates rewrite only the value cells of tagged rows, passing each value with its
 * row's limits to rowValueText.
 */
#include "table/data_grid_panel.h"

#include "shared/shared_state.h"
#include "shims/ui_seam.h"
#include "support/text_format.h"
#include "shims/slot_guard.h"
#include "table/limit_entry.h"
#include "table/line_style_combo.h"
#include "table/row_ops.h"
#include "table/value_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <iostream>

namespace {

// A colour goes into a style sheet only as the name of a valid colour; anything else from a
// screenshot file would be read as style sheet text.
QString buttonStyleSheet(const QString& colorText)
{
    // QColor parses the name. An invalid name yields an empty style sheet, which drops any colour
    // the button had before.
    const QColor color(colorText);
    if (!color.isValid())
        return QString();
    // name() normalises any accepted form; for example, "red" becomes "#ff0000".
    return QStringLiteral("background-color: ") + color.name() + QLatin1Char(';');
}

}  // namespace

void dataGridPanel::update_table()
{
    // The row widgets still signal; their slots store back the value just shown and their
    // lineStyleChangedSignal falls into this block.
    const QSignalBlocker block(this);
    // Rows beyond either the table's row count or the shared list are left untouched.
    const int n = std::min(rowCount(), static_cast<int>(table_data_global.tableData.size()));
    for (int i = 0; i < n; ++i) {
        // A copy, so a widget slot writing into the shared row during this pass cannot change what
        // the rest of this row shows.
        const TableDatum d = table_data_global.tableData[static_cast<std::size_t>(i)];
        // A negative DBID marks an untagged row, which shows an empty id cell.
        _set_cell_text(i, "DBID", d.DBID >= 0 ? QString::number(d.DBID) : QString());
        _set_cell_text(i, "TagName", d.TagName);
        _set_cell_text(i, "Description", d.Description);
        // A NaN cursor value shows an empty cell, while a NaN current value shows NO_VALUE_TEXT.
        _set_cell_text(i, "Cursor",
                       std::isnan(d.Cursor) ? QString() : table_text::numberText(d.Cursor));
        _set_cell_text(i, "Current",
                       std::isnan(d.Current) ? QString::fromLatin1(table_const::NO_VALUE_TEXT)
                                             : table_text::numberText(d.Current));
        _set_cell_text(i, "UpperLimit", table_text::numberText(d.UpperLimit));
        _set_cell_text(i, "LowerLimit", table_text::numberText(d.LowerLimit));
        if (QCheckBox* box = _show_check_box(i))
            box->setChecked(d.Show);
        if (QPushButton* button = _color_button(i))
            button->setStyleSheet(buttonStyleSheet(d.Color));
        if (LineStyleComboBox* combo = _style_combo(i)) {
            combo->set_pen_color(QColor(d.Color));
            // A style the combo does not offer keeps the combo where it is, so the row keeps it.
            const int index = table_rows::lineStyleIndex(d.LineStyle);
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
        // A width outside the choices matches no entry and leaves the combo as it is.
        if (QComboBox* combo = _width_combo(i))
            combo->setCurrentText(QString::number(d.LineWidth));
    }
}

void dataGridPanel::on_selection_changed()
{
    const QList<QTableWidgetItem*> selected = selectedItems();
    // The payload is -1 when nothing is selected; otherwise it is the row of the first selected
    // item.
    emit rowSelectedSignal(selected.isEmpty() ? -1 : selected.first()->row());
}

void dataGridPanel::on_checkbox_state_changed(int state, int row)
{
    TableDatum* d = _row_data(row);
    if (!d)
        return;
    // A partially checked state changes nothing and emits nothing.
    if (state == Qt::Checked)
        d->Show = true;
    else if (state == Qt::Unchecked)
        d->Show = false;
    else
        return;
    emit lineStyleChangedSignal(row);
}

void dataGridPanel::open_color_dialog(int row)
{
    // Checked before the dialog opens, so a row outside the table never shows one.
    if (!_row_data(row))
        return;
    // The dialog always starts at white, not at the row's colour. An invalid result leaves the
    // button, row and combo unchanged.
    const QColor color = ui_seam::getColor(QColor(Qt::white), nullptr, QString());
    if (!color.isValid())
        return;
    const QString name = color.name();
    if (QPushButton* button = _color_button(row))
        button->setStyleSheet(buttonStyleSheet(name));
    _row_data(row)->Color = name;
    if (LineStyleComboBox* combo = _style_combo(row))
        combo->set_pen_color(QColor(name));
    emit lineStyleChangedSignal(row);
}

void dataGridPanel::on_line_style_change(int row)
{
    LineStyleComboBox* combo = _style_combo(row);
    TableDatum* d = _row_data(row);
    if (!combo || !d)
        return;
    // The index maps straight into LINE_STYLES, the order populate_items used; -1 (no current
    // item) is ignored.
    const int index = combo->currentIndex();
    if (index < 0 || index >= static_cast<int>(LINE_STYLES.size()))
        return;
    d->LineStyle = LINE_STYLES[static_cast<std::size_t>(index)];
    emit lineStyleChangedSignal(row);
}

void dataGridPanel::on_linewidth_combobox_changed(int row)
{
    QComboBox* combo = _width_combo(row);
    TableDatum* d = _row_data(row);
    if (!combo || !d)
        return;
    // Text that is not an integer leaves the stored width unchanged and emits nothing.
    const auto width = textfmt::parseInteger(combo->currentText());
    if (!width)
        return;
    d->LineWidth = static_cast<int>(*width);
    emit lineStyleChangedSignal(row);
}

void dataGridPanel::on_cell_changed(int row, int column)
{
    // Only the two limit columns are read back; edits of any other cell never reach the shared row
    // here.
    if (column != _column("UpperLimit") && column != _column("LowerLimit"))
        return;
    TableDatum* d = _row_data(row);
    if (!d)
        return;
    // Cells stay as typed: an accepted "1e3" keeps its text while 1000.0 is stored.
    using table_limits::LimitEntry;
    // Both cells are judged together. For example, upper "100" with lower "0" is stored, while
    // upper "0" with lower "100" is Unordered: the row keeps its old limits even though the cells
    // show the new text.
    const LimitEntry entry = table_limits::evaluateLimitTexts(_cell_text(row, "UpperLimit"),
                                                              _cell_text(row, "LowerLimit"));
    switch (entry.outcome) {
    case LimitEntry::Outcome::NotANumber:
        // A bad number is only printed to stdout; the row and its cells stay as they are.
        std::cout << table_const::VALUE_ERROR_PREFIX << entry.error.toStdString() << std::endl;
        return;
    case LimitEntry::Outcome::Accepted:
        d->UpperLimit = entry.upper;
        d->LowerLimit = entry.lower;
        emit yHiLOChangedSignal(row);
        return;
    case LimitEntry::Outcome::Incomplete:
    // Either outcome leaves the row unchanged, with no message.
    case LimitEntry::Outcome::Unordered:
        return;
    }
}

void dataGridPanel::update_cursor_value(const QVector<double>& value_list)
{
    if (value_list.size() != MAXLINE)
        return;
    const int n = std::min(rowCount(), MAXLINE);
    // value_list[i] belongs to table row i; untagged rows keep whatever their cursor cell shows.
    for (int i = 0; i < n; ++i) {
        const TableDatum* d = _row_data(i);
        if (d && d->DBID >= 0)
            _set_cell_text(i, "Cursor",
                           table_text::rowValueText(value_list[i], d->UpperLimit, d->LowerLimit));
    }
}

void dataGridPanel::update_current_value()
{
    // Reads the Current values already held by the shared rows and skips untagged rows.
    for (int i = 0; i < rowCount(); ++i) {
        const TableDatum* d = _row_data(i);
        if (d && d->DBID >= 0)
            _set_cell_text(i, "Current",
                           table_text::rowValueText(d->Current, d->UpperLimit, d->LowerLimit));
    }
}
