/*
 * Tests the rule that turns a click's keyboard modifiers, the recorded row and the clicked row
 * into a selection action. Shift alone with a recorded row gives a range ordered low to high,
 * whichever way the click went. Shift together with Ctrl or Alt, or Shift with no recorded row
 * (-1), falls back to SelectOnly. Ctrl alone keeps the list's own toggle, even with no recorded
 * row.
 */
#include "export/click_selection.h"

#include <gtest/gtest.h>

using namespace csv_export;

TEST(ClickSelection, ShiftAloneSelectsARangeCtrlAloneKeepsTheToggle)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int recorded, clicked;
        ClickAction action;
        int first, last;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Case cases[] = {
        {Qt::NoModifier, 3, 5, ClickAction::SelectOnly, -1, -1},
        {shift, 2, 5, ClickAction::SelectRange, 2, 5},
        {shift, 5, 0, ClickAction::SelectRange, 0, 5},
        {shift, 4, 4, ClickAction::SelectRange, 4, 4},
        {shift, -1, 3, ClickAction::SelectOnly, -1, -1},  // first click in the list
        {shift | ctrl, 2, 5, ClickAction::SelectOnly, -1, -1},
        {shift | Qt::AltModifier, 2, 5, ClickAction::SelectOnly, -1, -1},
        {ctrl, 2, 5, ClickAction::KeepToggle, -1, -1},
        {ctrl, -1, 5, ClickAction::KeepToggle, -1, -1},
        {Qt::AltModifier, 2, 5, ClickAction::SelectOnly, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.modifiers) << " " << c.recorded << "->" << c.clicked);
        const ClickSelection rule = click_selection(c.modifiers, c.recorded, c.clicked);
        EXPECT_EQ(rule.action, c.action);
        // Rows are compared only for ranges; the -1 entries of the other cases are never checked.
        if (c.action == ClickAction::SelectRange) {
            EXPECT_EQ(rule.first_row, c.first);
            EXPECT_EQ(rule.last_row, c.last);
        }
    }
}
