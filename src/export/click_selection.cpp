/*
 * Maps the keyboard modifiers and the previous click's row to a selection action. Modifiers are
 * compared exactly, so Shift+Ctrl together selects only.
 */
#include "export/click_selection.h"

#include <algorithm>

namespace csv_export {

ClickSelection click_selection(Qt::KeyboardModifiers modifiers, int recorded_row, int clicked_row)
{
    // Recorded row 7 with row 3 clicked gives the range 3..7.
    if (modifiers == Qt::ShiftModifier && recorded_row >= 0)
        return {ClickAction::SelectRange, std::min(recorded_row, clicked_row),
                std::max(recorded_row, clicked_row)};
    if (modifiers == Qt::ControlModifier)
        return {ClickAction::KeepToggle};
    return {ClickAction::SelectOnly};
}

}  // namespace csv_export
