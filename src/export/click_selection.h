#pragma once

#include <Qt>

namespace csv_export {

// What a click in one of the export tab's lists does to that list's selection, after the list
// has toggled the clicked item itself.
enum class ClickAction {
    SelectRange,  // Shift alone after an earlier click: select first_row..last_row as well
    KeepToggle,   // Ctrl alone: the list's own toggle stands
    SelectOnly,   // anything else: the clicked item alone is selected
};

struct ClickSelection {
    ClickAction action;
    int first_row = -1;  // SelectRange only, first_row <= last_row
    int last_row = -1;
};

// `recorded_row` is the row of the previous click in the same list, -1 for none.
ClickSelection click_selection(Qt::KeyboardModifiers modifiers, int recorded_row, int clicked_row);

}  // namespace csv_export
