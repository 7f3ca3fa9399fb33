/*
 * Row operations behind the table's menu: copying or auto-scaling limits, moving rows, copying
 * cell text and deleting tags. Limit changes go through _write_row_limits, which sets the shared
 * row and both cells and then emits yHiLOChangedSignal. Moves and deletes change
 * table_data_global, repaint everything with update_table and emit tagChangedSignal.
 */
#include "table/data_grid_panel.h"

#include "shared/shared_state.h"
#include "table/auto_scale.h"
#include "shims/slot_guard.h"
#include "table/row_ops.h"
#include "table/value_format.h"

#include <QApplication>
#include <QClipboard>

int dataGridPanel::get_prev_valid_row(int current_row) const
{
    return table_rows::prevValidRow(table_data_global.tableData, current_row);
}

int dataGridPanel::get_next_valid_row(int current_row) const
{
    // The search also stops at the table's row count, so tagged shared rows beyond it are never
    // offered.
    return table_rows::nextValidRow(table_data_global.tableData, current_row, rowCount());
}

// The cells are written with the table's signals live: each text change runs the limit logic,
// which reads both cells back and re-announces the row.
void dataGridPanel::_write_row_limits(int row, double upper, double lower)
{
    TableDatum* d = _row_data(row);
    if (!d)
        return;
    d->UpperLimit = upper;
    d->LowerLimit = lower;
    // Between the two writes the limit logic sees the new upper with the old lower text. For
    // example, with a new upper of 50 and an old lower of 10, it stores 50 and 10 at once. With an
    // old lower of 60 it is Unordered and waits for the second write.
    _set_cell_text(row, "UpperLimit", table_text::limitCellText(upper));
    _set_cell_text(row, "LowerLimit", table_text::limitCellText(lower));
    emit yHiLOChangedSignal(row);
}

void dataGridPanel::set_limits_from_row(int target_row, int source_row)
{
    const TableDatum* source = _row_data(source_row);
    if (!source || !_row_data(target_row))
        return;
    const double upper = source->UpperLimit;
    const double lower = source->LowerLimit;
    _write_row_limits(target_row, upper, lower);
}

void dataGridPanel::auto_scale_limits_range(int row, int denominator, int numerator_start,
                                            int numerator_end)
{
    const TableDatum* d = _row_data(row);
    if (!d)
        return;
    // The data comes from the row's tag in graph_data_global; when autoScaleRange yields no range,
    // the limits stay as they are.
    const auto range = table_scale::autoScaleRange(graph_data_global.get_data(d->DBID), denominator,
                                                   numerator_start, numerator_end);
    if (range)
        _write_row_limits(row, range->upper, range->lower);
}

void dataGridPanel::move_row_up(int row)
{
    // Row 0 cannot move up; the selection follows the moved row.
    if (row <= 0 || row >= rowCount())
        return;
    swap_rows(row, row - 1);
    selectRow(row - 1);
}

void dataGridPanel::move_row_down(int row)
{
    // The last row cannot move down; the selection follows the moved row.
    if (row < 0 || row >= rowCount() - 1)
        return;
    swap_rows(row, row + 1);
    selectRow(row + 1);
}

void dataGridPanel::swap_rows(int row1, int row2)
{
    // swapRows refuses indexes outside the shared rows, and then nothing is repainted or
    // announced.
    if (!table_rows::swapRows(table_data_global.tableData, row1, row2))
        return;
    update_table();
    emit tagChangedSignal();
}

void dataGridPanel::copy_item(int row, int column)
{
    // A cell without an item copies nothing, so the clipboard keeps its content.
    if (const QTableWidgetItem* cell = item(row, column))
        QApplication::clipboard()->setText(cell->text());
}

void dataGridPanel::delete_row(int row)
{
    TableDatum* d = _row_data(row);
    if (!d)
        return;
    table_rows::deleteRow(*d);
    // clearPlotSignal follows tagChangedSignal only when this deletion removed the last tag.
    const bool anyTagLeft = table_rows::anyValidRow(table_data_global.tableData);
    update_table();
    emit tagChangedSignal();
    if (!anyTagLeft)
        emit clearPlotSignal();
}
