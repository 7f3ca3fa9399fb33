#include "table/data_grid_panel.h"

#include "dialogs/selection_dialog.h"
#include "shared/shared_state.h"
#include "shims/loop_bridge.h"
#include "shims/slot_guard.h"
#include "table/row_ops.h"
#include "table/value_format.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include <memory>
#include <vector>

namespace {

// Menu label for copying a neighbour's limits: the lower limit first, then the upper, each
// formatted by menuLimitText.
QString setRangeText(const TableDatum& source)
{
    return QString::fromLatin1(table_const::MENU_SET_RANGE_PREFIX) +
           table_text::menuLimitText(source.LowerLimit) +
           QString::fromLatin1(table_const::MENU_SET_RANGE_TO) +
           table_text::menuLimitText(source.UpperLimit);
}

}  // namespace

void dataGridPanel::on_cell_double_click(int row, int column)
{
    // Only columns listed in READONLY_FIELDS open the menu; a double-click on any other column
    // does nothing here.
    for (const char* field : table_const::READONLY_FIELDS)
        if (column == _column(field)) {
            show_context_menu(row, column);
            return;
        }
}

void dataGridPanel::contextMenuEvent(QContextMenuEvent* event)
{
    slot_guard::run_guarded([&] {
        // Accepted even when no item lies under the cursor, so the event never travels on to the
        // parent.
        event->accept();
        const QTableWidgetItem* cell = itemAt(event->pos());
        // Space without an item, such as the area below the last row, gives no menu.
        if (!cell)
            return;
        const int row = cell->row();
        const int column = cell->column();
        selectRow(row);
        show_context_menu(row, column);
    });
}

void dataGridPanel::show_context_menu(int row, int column)
{
    using namespace table_const;
    // Everything takes the table as parent and lives only while the menu runs.
    std::vector<std::unique_ptr<QObject>> built;
    // Each action is parented to the table and also owned by `built`, so it is deleted when this
    // function returns instead of piling up on the table.
    auto action = [&](const QString& text) {
        auto* a = new QAction(text, this);
        built.emplace_back(a);
        return a;
    };
    QMenu menu(this);

    QAction* action_edit = action(QString::fromLatin1(MENU_EDIT));
    auto* autoscale_menu = new QMenu(QString::fromLatin1(MENU_AUTOSCALE), this);
    built.emplace_back(autoscale_menu);

    // The neighbour entries come only from the nearest tagged row above and below. A -1 from
    // either search makes _row_data return nullptr, and that entry is skipped.
    const int prev_row = get_prev_valid_row(row);
    const int next_row = get_next_valid_row(row);
    for (const int source : {prev_row, next_row}) {
        const TableDatum* d = _row_data(source);
        if (!d)
            continue;
        QAction* copy = action(setRangeText(*d));
        // row and source are captured by value, so triggering copies whatever limits the source
        // row holds at that moment.
        slot_guard::connect(copy, &QAction::triggered, this,
                            [this, row, source] { set_limits_from_row(row, source); });
        autoscale_menu->addAction(copy);
    }
    // The separator between copy entries and scale windows appears only when at least one
    // neighbour was found.
    if (prev_row >= 0 || next_row >= 0)
        autoscale_menu->addSeparator();
    for (const auto& scale : SCALES) {
        QAction* window = action(QString::fromLatin1(scale.label));
        // Each scale entry passes its window (denominator, numerator start and end) to
        // auto_scale_limits_range; separator_after groups the entries.
        slot_guard::connect(window, &QAction::triggered, this, [this, row, scale] {
            auto_scale_limits_range(row, scale.denominator, scale.numerator_start,
                                    scale.numerator_end);
        });
        autoscale_menu->addAction(window);
        if (scale.separator_after)
            autoscale_menu->addSeparator();
    }

    QAction* action_delete = action(QString::fromLatin1(MENU_DELETE));
    QAction* action_copy = action(QString::fromLatin1(MENU_COPY));
    QAction* action_up = action(QString::fromLatin1(MENU_MOVE_UP));
    QAction* action_down = action(QString::fromLatin1(MENU_MOVE_DOWN));
    slot_guard::connect(action_edit, &QAction::triggered, this, [this, row] { edit_name(row); });
    slot_guard::connect(action_delete, &QAction::triggered, this, [this, row] { delete_row(row); });
    slot_guard::connect(action_copy, &QAction::triggered, this,
                        [this, row, column] { copy_item(row, column); });
    slot_guard::connect(action_up, &QAction::triggered, this, [this, row] { move_row_up(row); });
    slot_guard::connect(action_down, &QAction::triggered, this,
                        [this, row] { move_row_down(row); });

    menu.addAction(action_edit);
    menu.addMenu(autoscale_menu);
    menu.addSeparator();
    menu.addAction(action_up);
    menu.addAction(action_down);
    menu.addSeparator();
    menu.addAction(action_delete);
    menu.addSeparator();
    menu.addAction(action_copy);

    // Anchored at the cell's bottom-right corner, not at the mouse.
    const QRect cellRect = visualRect(model()->index(row, column));
    // Returns only once the menu has closed, and only then are the built actions destroyed.
    exec_menu(menu, viewport()->mapToGlobal(cellRect.bottomRight()));
}

void dataGridPanel::edit_name(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Every row's name is listed, empty ones included, so the dialog's row indices line up with
    // table rows and selectRow(row) preselects the clicked tag.
    QStringList tag_names;
    for (int i = 0; i < rowCount(); ++i)
        tag_names << _cell_text(i, "TagName").trimmed();

    SelectionDialog dialog;
    dialog.populate_selected_signals(tag_names);
    dialog.selected_table->selectRow(row);
    // A cancelled dialog leaves every row untouched.
    if (exec_dialog(dialog) != QDialog::Accepted)
        return;

    // Cell writes run the limit logic as they go (the table's signals stay live); the shared
    // row's tag id is written last, after the limit cells.
    const dialogs::SelectedSignals selected = dialog.selected_signals;
    // Only as many rows as the dialog returned are rewritten; rows below a shorter selection keep
    // their tags.
    const int n = std::min(static_cast<int>(selected.size()), rowCount());
    for (int i = 0; i < n; ++i) {
        const auto& entry = selected[static_cast<std::size_t>(i)];
        if (entry) {
            _set_cell_text(i, "DBID", QString::number(entry->tag_id));
            _set_cell_text(i, "TagName", entry->tag_name);
            _set_cell_text(i, "Description", entry->desc);
            // The limit cells are refilled from the shared row's stored limits, so a newly chosen
            // tag keeps that row's limits.
            if (const TableDatum* d = _row_data(i))
                _set_cell_text(i, "UpperLimit", table_text::numberText(d->UpperLimit));
            if (const TableDatum* d = _row_data(i))
                _set_cell_text(i, "LowerLimit", table_text::numberText(d->LowerLimit));
            if (TableDatum* d = _row_data(i)) {
                d->DBID = entry->tag_id;
                d->TagName = entry->tag_name;
                d->Description = entry->desc;
            }
        } else {
            // An empty entry blanks every item cell and resets the shared row through clearTag,
            // which restores the default limits and leaves Show as it was.
            for (const char* field : table_const::ITEM_FIELDS)
                _set_cell_text(i, field, QString());
            if (TableDatum* d = _row_data(i))
                table_rows::clearTag(*d);
        }
    }
    // Emitted once after all rows are rewritten, even when the selection changed nothing.
    emit tagChangedSignal();
}
