/*
 * Sizes the columns. Every column is fixed except the tag name and description, which the user may
 * drag. Each show or resize queues _distribute_remaining_space for a later event-loop turn. That
 * pass raises fixed columns to their minimum widths and lets sharedFlexWidths split the rest of
 * the viewport between the two flexible columns. _is_distributing marks resizes made by the pass
 * itself, so only a user's drag sets _user_resized_flex, which the next pass hands on and clears
 * once it has applied widths.
 */
#include "table/data_grid_panel.h"

#include "shims/slot_guard.h"
#include "table/column_widths.h"

#include <QHeaderView>
#include <QTimer>

void dataGridPanel::_init_column_modes()
{
    _user_resized_flex = false;
    _is_distributing = false;
    QHeaderView* header = horizontalHeader();
    for (int col = 0; col < columnCount(); ++col)
        header->setSectionResizeMode(col, QHeaderView::Fixed);
    header->setSectionResizeMode(_column("TagName"), QHeaderView::Interactive);
    header->setSectionResizeMode(_column("Description"), QHeaderView::Interactive);
    slot_guard::connect(header, &QHeaderView::sectionResized, this,
                        &dataGridPanel::_on_flex_section_resized);
    // Until the first pass, header resizes come from building the table, not from the user.
    _is_distributing = true;
}

void dataGridPanel::_on_flex_section_resized(int logicalIndex, int /*oldSize*/, int /*newSize*/)
{
    if (_is_distributing)
        return;
    // Fixed columns cannot be dragged, so only the two flexible columns count.
    if (logicalIndex == _column("TagName") || logicalIndex == _column("Description"))
        _user_resized_flex = true;
}

void dataGridPanel::_apply_minimum_widths()
{
    for (const auto& fixed : FIXED_COLUMNS) {
        const int col = _column(fixed.field);
        // Only widens: a column already wider than its minimum keeps its width.
        if (columnWidth(col) < fixed.min_width_px)
            setColumnWidth(col, fixed.min_width_px);
    }
}

void dataGridPanel::_distribute_remaining_space()
{
    // Set first, so the setColumnWidth calls below are not taken as user drags.
    _is_distributing = true;
    _apply_minimum_widths();
    int fixed_total = 0;
    for (const auto& fixed : FIXED_COLUMNS)
        fixed_total += columnWidth(_column(fixed.field));
    const int tag_col = _column("TagName");
    const int desc_col = _column("Description");
    const int current_flex = columnWidth(tag_col) + columnWidth(desc_col);
    // When sharedFlexWidths returns nothing, the current widths stay and the drag flag stays set
    // for the next pass.
    if (const auto widths = table_widths::sharedFlexWidths(viewport()->width(), fixed_total,
                                                           current_flex, _user_resized_flex)) {
        setColumnWidth(tag_col, widths->tag_name);
        setColumnWidth(desc_col, widths->description);
        _user_resized_flex = false;
    }
    // Cleared at the end, which also ends the state set during construction by _init_column_modes.
    _is_distributing = false;
}

// The pass runs from the event loop, once pending layout work has given the viewport its width.
void dataGridPanel::showEvent(QShowEvent* event)
{
    slot_guard::run_guarded([&] {
        QTableWidget::showEvent(event);
        // A zero delay queues the pass behind pending events; with the table as context, a pass
        // still queued when the table is destroyed is dropped.
        QTimer::singleShot(0, this,
                           slot_guard::guarded(this, &dataGridPanel::_distribute_remaining_space));
    });
}

void dataGridPanel::resizeEvent(QResizeEvent* event)
{
    slot_guard::run_guarded([&] {
        QTableWidget::resizeEvent(event);
        // Every resize queues its own pass, so a burst of resizes runs the pass once for each.
        QTimer::singleShot(0, this,
                           slot_guard::guarded(this, &dataGridPanel::_distribute_remaining_space));
    });
}
