/*
 * Tests the panel's context menu and the tag-selection dialog it opens, using ui_seam::Script to
 * queue answers for the menus and dialogs the panel runs. pendingAnswers counts the answers not
 * yet used. GridPanelMenu shows the panel at a fixed size so cells have real geometry. Its choose
 * helper records the last menu's top-level entries, AutoScale entries and parent, then picks an
 * entry by text or by "AutoScale/<text>". GridPanelSelection loads a four-tag catalogue before
 * each test. Its acceptWith helper records what the dialog showed, applies an optional edit and
 * presses OK. Each test fills shared rows with putTag and sharedRow before makePanel, then checks
 * row data, cell texts, signals or the clipboard.
 */
#include "dialogs/selection_dialog.h"
#include "shims/ui_seam.h"
#include "support/text_format.h"
#include "table_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>

namespace {

// The entries of a menu as texts, separators as "---", submenus by their title.
QStringList entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Returns the first action whose text equals `text` exactly, or nullptr when none does; choose
// hands that nullptr back as the menu's answer, so a missing entry picks nothing.
QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The submenu is reached through the entry's action; this returns nullptr when the entry is
// missing or carries no submenu.
QMenu* autoScaleMenu(const QMenu& menu)
{
    QAction* action = entry(menu, QStringLiteral("AutoScale"));
    return action ? action->menu() : nullptr;
}

// The top-level layout expected on every row, with separators as "---": six entries besides its
// three separators, the count the double-click test multiplies by.
const QStringList kTopEntries = {"Add/Edit table", "AutoScale", "---",
                                 "Move Up",        "Move Down", "---",
                                 "Delete row",     "---",       "Copy cell to clipboard"};
// Window bands in groups of one, two, three and four; with no tagged neighbour rows the AutoScale
// submenu holds exactly these.
const QStringList kWindowEntries = {
    "Full Window", "---", "1/2 Window", "2/2 Window", "---",        "1/3 Window", "2/3 Window",
    "3/3 Window",  "---", "1/4 Window", "2/4 Window", "3/4 Window", "4/4 Window"};

class GridPanelMenu : public PanelTest {
protected:
    // Showing the panel and processing events lays it out, so visualRect and the viewport
    // positions used by rightClick map onto real cells.
    dataGridPanel& shownPanel()
    {
        dataGridPanel& table = makePanel();
        table.resize(1600, 900);
        table.show();
        QCoreApplication::processEvents();
        return table;
    }

    // A right-click at this viewport position.
    void rightClick(const QPoint& pos)
    {
        // The event carries the viewport-local position and its global mapping, and sendEvent
        // delivers it at once, so the checks after rightClick already see the menu's effects.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, panel->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(panel->viewport(), &event);
    }

    QPoint cellCentre(int row, int column) const
    {
        // The centre of the cell's rectangle in viewport coordinates, the form rightClick expects.
        return panel->visualRect(panel->model()->index(row, column)).center();
    }

    // Answers the next menu with the entry `path` (a submenu entry as "AutoScale/<text>"),
    // remembering the menu's top-level and AutoScale entries.
    void choose(ui_seam::Script& script, const QString& path)
    {
        // The callback records the menu before choosing, so a test can inspect the layout even
        // when it picks nothing; windows stays empty when there is no AutoScale submenu.
        script.answerMenu([this, path](QMenu& menu) -> QAction* {
            top = entries(menu);
            QMenu* sub = autoScaleMenu(menu);
            windows = sub ? entries(*sub) : QStringList();
            menuParent = menu.parent();
            if (path.startsWith(QStringLiteral("AutoScale/")))
                return sub ? entry(*sub, path.mid(10)) : nullptr;
            return path.isEmpty() ? nullptr : entry(menu, path);
        });
    }

    // Hold the last menu seen; tests clear top before an action to tell whether a menu appeared at
    // all.
    QStringList top;
    QStringList windows;
    QObject* menuParent = nullptr;
};

TEST_F(GridPanelMenu, EntriesWithoutNeighbours)
{
    dataGridPanel& table = shownPanel();
    ui_seam::Script script;
    choose(script, QString());
    table.show_context_menu(0, col::DBID);
    // No answer left means the menu was shown and took the queued answer.
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_EQ(top, kTopEntries);
    EXPECT_EQ(windows, kWindowEntries);
    EXPECT_EQ(menuParent, &table);
}

TEST_F(GridPanelMenu, NeighbourRangesComeFirst)
{
    // Tagged rows 1 and 6 surround row 3; row 1 keeps its default limits 0 and 100, row 6 gets
    // -12.3456 and 7.
    putTag(1, 1, QStringLiteral("ABOVE"));
    putTag(6, 6, QStringLiteral("BELOW"));
    sharedRow(6).LowerLimit = -12.3456;
    sharedRow(6).UpperLimit = 7.0;
    dataGridPanel& table = shownPanel();
    ui_seam::Script script;
    choose(script, QString());
    table.show_context_menu(3, col::TagName);
    // The row above comes before the row below, then a separator; limits print with three
    // decimals, so -12.3456 reads -12.346.
    QStringList expected = {"Set Y range from 0.000 to 100.000",
                            "Set Y range from -12.346 to 7.000", "---"};
    expected << kWindowEntries;
    EXPECT_EQ(windows, expected);

    choose(script, QString());
    // The only tagged row before row 1 is row 1 itself, so just the row-below entry remains.
    table.show_context_menu(1, col::TagName);  // nothing above row 1
    expected = QStringList{"Set Y range from -12.346 to 7.000", "---"} + kWindowEntries;
    EXPECT_EQ(windows, expected);
}

TEST_F(GridPanelMenu, EntriesRunTheirOperationsOnTheMenusRow)
{
    putTag(1, 1, QStringLiteral("ABOVE"));
    sharedRow(1).UpperLimit = 50.0;
    sharedRow(1).LowerLimit = -50.0;
    putTag(3, 3, QStringLiteral("THIS"));
    dataGridPanel& table = shownPanel();
    ui_seam::Script script;

    // Choosing the neighbour entry copies row 1's limits, 50 and -50, into row 3.
    choose(script, QStringLiteral("AutoScale/Set Y range from -50.000 to 50.000"));
    table.show_context_menu(3, col::Cursor);
    EXPECT_EQ(sharedRow(3).UpperLimit, 50.0);
    EXPECT_EQ(sharedRow(3).LowerLimit, -50.0);

    choose(script, QStringLiteral("Copy cell to clipboard"));
    // The column the menu was opened on picks the copied cell; row 3's upper limit now shows the
    // four-decimal text written by the limit copy.
    table.show_context_menu(3, col::UpperLimit);
    EXPECT_EQ(QApplication::clipboard()->text(), "50.0000");

    // Move up, move down and delete each announce one tag change, three in all.
    QSignalSpy tagChanged(&table, &dataGridPanel::tagChangedSignal);
    choose(script, QStringLiteral("Move Up"));
    table.show_context_menu(3, col::DBID);
    // Row 3 holds DBID 3 from putTag; moving up puts it at row 2, moving down from row 2 brings it
    // back, and deleting leaves -1.
    EXPECT_EQ(sharedRow(2).DBID, 3);
    choose(script, QStringLiteral("Move Down"));
    table.show_context_menu(2, col::DBID);
    EXPECT_EQ(sharedRow(3).DBID, 3);
    choose(script, QStringLiteral("Delete row"));
    table.show_context_menu(3, col::DBID);
    EXPECT_EQ(sharedRow(3).DBID, -1);
    EXPECT_EQ(tagChanged.count(), 3);

    // The queued rejection answers the selection dialog, so the check below proves "Add/Edit
    // table" ran it.
    script.rejectDialog();
    choose(script, QStringLiteral("Add/Edit table"));
    table.show_context_menu(3, col::DBID);
    EXPECT_EQ(script.pendingAnswers(), 0);  // the selection dialog was run
}

TEST_F(GridPanelMenu, AutoScaleWindowEntryPassesItsBand)
{
    putTag(2, 9, QStringLiteral("DATA"));
    // Tag 9 maps to graph column 0, whose 11 samples are the values 0 to 10.
    graph_data_global.address = {{9, 0}};
    graph_data_global.data_array = FloatMatrix(11, 1);
    for (int i = 0; i <= 10; ++i)
        graph_data_global.data_array.at(static_cast<std::size_t>(i), 0) = static_cast<float>(i);
    dataGridPanel& table = shownPanel();
    ui_seam::Script script;
    choose(script, QStringLiteral("AutoScale/2/2 Window"));
    table.show_context_menu(2, col::DBID);
    // With samples 0 to 10, the 2/2 band is expected to set the limits to 21 and -1.
    EXPECT_EQ(sharedRow(2).UpperLimit, 21.0);
    EXPECT_EQ(sharedRow(2).LowerLimit, -1.0);
}

TEST_F(GridPanelMenu, MenuObjectsAreGoneAfterwards)
{
    dataGridPanel& table = shownPanel();
    const int actionsBefore = table.findChildren<QAction*>().size();
    const int menusBefore = table.findChildren<QMenu*>().size();
    ui_seam::Script script;
    choose(script, QString());
    table.show_context_menu(4, col::DBID);
    // Processing events lets any deletion posted to the event loop run before the children are
    // counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(table.findChildren<QAction*>().size(), actionsBefore);
    EXPECT_EQ(table.findChildren<QMenu*>().size(), menusBefore);
}

TEST_F(GridPanelMenu, DoubleClickOpensTheMenuOnReadOnlyColumnsOnly)
{
    dataGridPanel& table = shownPanel();
    ui_seam::Script script;
    for (int column = 0; column < table.columnCount(); ++column) {
        // Only columns up to col::Current open a menu; an answer is queued just for those, since a
        // menu with no queued answer fails.
        const bool opens = column <= col::Current;
        if (opens)
            choose(script, QString());
        // Cleared so a list left from the previous column cannot pass for a new menu.
        top.clear();
        table.on_cell_double_click(2, column);
        EXPECT_EQ(!top.isEmpty(), opens) << column;
    }
    EXPECT_EQ(script.pendingAnswers(), 0);
    // Five menus opened, each with six non-separator entries.
    EXPECT_EQ(script.menuEntriesSeen().size(),
              5u * static_cast<std::size_t>(kTopEntries.size() - 3));
}

TEST_F(GridPanelMenu, RightClickOnAnItemSelectsItsRowAndOpensTheMenu)
{
    putTag(7, 70, QStringLiteral("R"));
    sharedRow(7).LowerLimit = -3.5;
    dataGridPanel& table = shownPanel();
    QSignalSpy selected(&table, &dataGridPanel::rowSelectedSignal);
    ui_seam::Script script;
    // -2 means the callback never ran, and -1 that it ran with nothing selected.
    int selectedWhenShown = -2;
    script.answerMenu([&](QMenu& menu) -> QAction* {
        selectedWhenShown =
            table.selectedItems().isEmpty() ? -1 : table.selectedItems().first()->row();
        return entry(menu, QStringLiteral("Copy cell to clipboard"));
    });
    // A right-click on an item cell selects its row before the menu shows, and copying takes that
    // cell's shown text, "-3.5".
    rightClick(cellCentre(7, col::LowerLimit));
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_EQ(selectedWhenShown, 7);
    ASSERT_GE(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).toInt(), 7);
    EXPECT_EQ(QApplication::clipboard()->text(), "-3.5");
}

TEST_F(GridPanelMenu, RightClickOnWidgetsOrEmptySpaceOpensNothing)
{
    dataGridPanel& table = shownPanel();
    ui_seam::Script script;  // no answers: a menu would fail the ask
    // These columns hold widgets (the show box, width combo and others), so right-clicks on them
    // open nothing.
    for (int column = col::Show; column <= col::LineWidth; ++column)
        rightClick(cellCentre(3, column));
    const QRect last = table.visualRect(table.model()->index(15, col::TagName));
    // The point 20 pixels below the last row must lie inside the viewport, so the click lands on
    // empty space and not outside the table.
    ASSERT_LT(last.bottom() + 20, table.viewport()->height());
    rightClick(QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_TRUE(script.menuEntriesSeen().empty());
    EXPECT_TRUE(table.selectedItems().isEmpty());
}

TEST_F(GridPanelMenu, DismissedMenuChangesNothing)
{
    putTag(2, 5, QStringLiteral("X"));
    dataGridPanel& table = shownPanel();
    // A copy of all rows taken before the menu, so the checks below can compare against it.
    const auto before = table_data_global.tableData;
    QSignalSpy tagChanged(&table, &dataGridPanel::tagChangedSignal);
    QSignalSpy yHiLO(&table, &dataGridPanel::yHiLOChangedSignal);
    ui_seam::Script script;
    // An empty path answers nullptr, so the menu closes without an action.
    choose(script, QString());
    rightClick(cellCentre(2, col::TagName));
    EXPECT_EQ(tagChanged.count() + yHiLO.count(), 0);
    EXPECT_EQ(sharedRow(2).DBID, before[2].DBID);
    EXPECT_EQ(sharedRow(2).UpperLimit, before[2].UpperLimit);
}

// ---- Tag selection hand-over --------------------------------------------------------------

vontrel::TagInfo catalogueTag(int id, const char* name, const char* desc)
{
    // A catalogue entry with its description under the "desc" key; the dialog shows such a tag as
    // "id: NAME (desc)".
    vontrel::TagInfo t;
    t.tag_id = id;
    t.tag_name = QString::fromLatin1(name);
    t.description.insert(QStringLiteral("desc"), QString::fromLatin1(desc));
    return t;
}

class GridPanelSelection : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Only ids 1 to 4 are known; tags such as 77 or 99 that tests put in rows are unknown to
        // the catalogue.
        TSDBConn::tag_list = {catalogueTag(1, "FLOW", "Feed"), catalogueTag(2, "TEMP", "Oven"),
                              catalogueTag(3, "LEVEL", "Tank"), catalogueTag(4, "PRESS", "Line")};
    }

    // Answers the selection dialog: records what it was shown, lets `edit` change its rows,
    // then presses OK.
    void acceptWith(ui_seam::Script& script, std::function<void(SelectionDialog&)> edit = {})
    {
        script.answerDialog([this, edit](QDialog& d) {
            // A reference dynamic_cast throws std::bad_cast if the dialog is not a
            // SelectionDialog, which fails the test.
            auto& dialog = dynamic_cast<SelectionDialog&>(d);
            shownRows.clear();
            for (int r = 0; r < dialog.selected_table->rowCount(); ++r) {
                const QTableWidgetItem* item = dialog.selected_table->item(r, 0);
                // Rows without an item are recorded as empty text, so shownRows always has one
                // entry per dialog row.
                shownRows << (item ? item->text() : QString());
            }
            dialogCurrentRow = dialog.selected_table->currentRow();
            dialogParent = dialog.parent();
            if (edit)
                edit(dialog);
            dialog.ok_button->click();
            return dialog.result();
        });
    }

    static void setDialogRow(SelectionDialog& dialog, int row, const QString& text)
    {
        // The table takes ownership of the new item.
        dialog.selected_table->setItem(row, 0, new QTableWidgetItem(text));
    }

    QStringList shownRows;
    // Sentinels that no real dialog produces, so a test can tell whether the dialog ran.
    int dialogCurrentRow = -2;
    QObject* dialogParent = reinterpret_cast<QObject*>(1);
};

TEST_F(GridPanelSelection, DialogShowsTheTableTagsAtTheEditedRow)
{
    putTag(0, 2, QStringLiteral("TEMP"), QStringLiteral("Oven"));
    putTag(3, 99, QStringLiteral("GONE"), QStringLiteral("not in the catalogue"));
    dataGridPanel& table = makePanel();
    ui_seam::Script script;
    script.answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<SelectionDialog&>(d);
        // Each dialog row mirrors a table row; row 3's unknown tag 99 shows no text, the current
        // row is the edited row 5, and the dialog has no parent.
        EXPECT_EQ(dialog.selected_table->item(0, 0)->text(), "2: TEMP (Oven)");
        const QTableWidgetItem* unknown = dialog.selected_table->item(3, 0);
        EXPECT_TRUE(!unknown || unknown->text().isEmpty());
        EXPECT_EQ(dialog.selected_table->currentRow(), 5);
        EXPECT_EQ(dialog.parent(), nullptr);
        d.reject();
        return d.result();
    });
    QSignalSpy tagChanged(&table, &dataGridPanel::tagChangedSignal);
    table.edit_name(5);
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_EQ(tagChanged.count(), 0);  // cancelled
    EXPECT_EQ(sharedRow(3).DBID, 99);
}

TEST_F(GridPanelSelection, RowsOutsideTheTableOpenNoDialog)
{
    dataGridPanel& table = makePanel();
    ui_seam::Script script;
    script.rejectDialog();
    QSignalSpy tagChanged(&table, &dataGridPanel::tagChangedSignal);
    table.edit_name(-1);
    // Rows -1 and 16 lie outside the table, so the queued rejection stays unused.
    table.edit_name(16);
    EXPECT_EQ(script.pendingAnswers(), 1);
    EXPECT_EQ(tagChanged.count(), 0);
}

TEST_F(GridPanelSelection, AcceptingUnchangedKeepsTagsAndEmptiesTheRest)
{
    putTag(0, 1, QStringLiteral("FLOW"), QStringLiteral("Feed"));
    sharedRow(0).UpperLimit = 5.0;
    putTag(4, 77, QStringLiteral("GONE"), QStringLiteral("old"));
    sharedRow(4).UpperLimit = 9.0;
    sharedRow(4).LowerLimit = 1.0;
    sharedRow(4).Show = false;
    sharedRow(9).UpperLimit = 300.0;  // empty row with odd limits
    dataGridPanel& table = makePanel();
    QSignalSpy tagChanged(&table, &dataGridPanel::tagChangedSignal);
    QSignalSpy cellChanged(&table, &QTableWidget::cellChanged);
    ui_seam::Script script;
    acceptWith(script);
    table.edit_name(0);

    // Row 0 is re-announced with its tag and limits unchanged, but unknown tag 77 at row 4 is
    // cleared.
    EXPECT_EQ(tagChanged.count(), 1);
    EXPECT_EQ(sharedRow(0).DBID, 1);
    EXPECT_EQ(sharedRow(0).UpperLimit, 5.0);
    EXPECT_EQ(cell(0, col::UpperLimit), "5.0");
    // Row 0's cells received the texts they already showed: no cell notification for it.
    for (int i = 0; i < cellChanged.count(); ++i)
        EXPECT_NE(cellChanged.at(i).at(0).toInt(), 0);
    // The tag the catalogue does not know is gone, and empty rows get default limits.
    EXPECT_EQ(sharedRow(4).DBID, -1);
    // Cleared rows get limits 100 and 0 but keep Show false and show empty cells until the next
    // refresh.
    EXPECT_EQ(sharedRow(4).UpperLimit, 100.0);
    EXPECT_EQ(sharedRow(4).LowerLimit, 0.0);
    EXPECT_FALSE(sharedRow(4).Show);  // unlike "Delete row"
    EXPECT_FALSE(showBox(4)->isChecked());
    for (const int column : {col::DBID, col::TagName, col::Description, col::Cursor, col::Current,
                             col::UpperLimit, col::LowerLimit})
        EXPECT_EQ(cell(4, column), "") << column;
    // Already-empty row 9 also gets the default limit, still shown as empty text.
    EXPECT_EQ(sharedRow(9).UpperLimit, 100.0);
    EXPECT_EQ(cell(9, col::UpperLimit), "");

    table.update_table();  // the next refresh shows the limits again
    EXPECT_EQ(cell(4, col::UpperLimit), "100.0");
    EXPECT_EQ(cell(4, col::Current), "-");
}

TEST_F(GridPanelSelection, NewTagKeepsTheRowsSettingsAndOldValues)
{
    putTag(2, 1, QStringLiteral("FLOW"), QStringLiteral("Feed"));
    TableDatum& d = sharedRow(2);
    d.UpperLimit = 40.0;
    d.LowerLimit = 10.0;
    d.LineStyle = Qt::DotLine;
    d.LineWidth = 3;
    d.Show = false;
    d.Current = 12.5;
    d.Color = QStringLiteral("#222222");
    dataGridPanel& table = makePanel();
    // Writes the current value 12.5 into its cell as "12.5000" before the dialog runs.
    table.update_current_value();
    ASSERT_EQ(cell(2, col::Current), "12.5000");
    ui_seam::Script script;
    acceptWith(script, [](SelectionDialog& dialog) {
        setDialogRow(dialog, 2, QStringLiteral("3: LEVEL (Tank)"));
        setDialogRow(dialog, 6, QStringLiteral("3: LEVEL (Tank)"));
    });
    table.edit_name(2);

    // The dialog opened at the edited row and showed the old tag there before the edit changed it.
    EXPECT_EQ(dialogCurrentRow, 2);
    EXPECT_EQ(shownRows.at(2), "1: FLOW (Feed)");
    EXPECT_EQ(sharedRow(2).DBID, 3);
    EXPECT_EQ(sharedRow(2).TagName, "LEVEL");
    EXPECT_EQ(sharedRow(2).Description, "Tank");
    EXPECT_EQ(sharedRow(2).UpperLimit, 40.0);
    EXPECT_EQ(sharedRow(2).LineStyle, Qt::DotLine);
    EXPECT_EQ(sharedRow(2).LineWidth, 3);
    EXPECT_FALSE(sharedRow(2).Show);
    EXPECT_EQ(sharedRow(2).Color, "#222222");
    // Only the id, name and description change; limits, line settings, colour and current value
    // stay with the row.
    EXPECT_EQ(sharedRow(2).Current, 12.5);
    EXPECT_EQ(cell(2, col::DBID), "3");
    EXPECT_EQ(cell(2, col::TagName), "LEVEL");
    EXPECT_EQ(cell(2, col::Description), "Tank");
    EXPECT_EQ(cell(2, col::Current), "12.5000");  // until the next value update
    EXPECT_EQ(sharedRow(6).DBID, 3);              // the same tag twice
    // The same tag may sit in two rows; row 6 was empty and now shows the default limit text.
    EXPECT_EQ(cell(6, col::UpperLimit), "100.0");
}

// A limit cell left with another text than its stored value's gets the number text back, and
// the row is re-announced while it still holds its old tag id.
TEST_F(GridPanelSelection, LimitTextsAreRewrittenWhileTheOldTagIsStillInPlace)
{
    putTag(1, 2, QStringLiteral("TEMP"), QStringLiteral("Oven"));
    putTag(3, 4, QStringLiteral("PRESS"), QStringLiteral("Line"));
    sharedRow(3).UpperLimit = 12.5;
    dataGridPanel& table = makePanel();
    // The copy leaves row 1's upper cell as "12.5000", a text other than the panel's own form for
    // 12.5.
    table.set_limits_from_row(1, 3);
    ASSERT_EQ(cell(1, col::UpperLimit), "12.5000");
    std::vector<std::pair<int, int>> announced;  // (row, its DBID at that moment)
    QObject::connect(&table, &dataGridPanel::yHiLOChangedSignal,
                     [&](int row) { announced.emplace_back(row, sharedRow(row).DBID); });
    ui_seam::Script script;
    acceptWith(script, [](SelectionDialog& dialog) {
        setDialogRow(dialog, 1, QStringLiteral("1: FLOW (Feed)"));
    });
    table.edit_name(1);
    // After accepting, the limit cells read "12.5" and "0.0", and every announcement came while
    // row 1 still held tag 2.
    EXPECT_EQ(cell(1, col::UpperLimit), "12.5");
    EXPECT_EQ(cell(1, col::LowerLimit), "0.0");
    ASSERT_FALSE(announced.empty());
    for (const auto& [row, id] : announced) {
        EXPECT_EQ(row, 1);
        EXPECT_EQ(id, 2);
    }
    EXPECT_EQ(sharedRow(1).DBID, 1);
}

TEST_F(GridPanelSelection, CancelChangesNothing)
{
    putTag(0, 1, QStringLiteral("FLOW"), QStringLiteral("Feed"));
    dataGridPanel& table = makePanel();
    QSignalSpy tagChanged(&table, &dataGridPanel::tagChangedSignal);
    ui_seam::Script script;
    script.answerDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<SelectionDialog&>(d);
        // The dialog row is changed before cancelling, yet the table keeps FLOW at row 0.
        dialog.selected_table->setItem(0, 0,
                                       new QTableWidgetItem(QStringLiteral("2: TEMP (Oven)")));
        dialog.cancel_button->click();
        return d.result();
    });
    table.edit_name(0);
    EXPECT_EQ(tagChanged.count(), 0);
    EXPECT_EQ(sharedRow(0).DBID, 1);
    EXPECT_EQ(cell(0, col::TagName), "FLOW");
}

}  // namespace
