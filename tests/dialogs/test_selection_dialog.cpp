/*
 * Exercises SelectionDialog against a five-tag catalogue that each test places in
 * TSDBConn::tag_list before the dialog is built. It checks the catalogue list, the 16-row
 * selection table, the search box, both context menus and the OK and Cancel buttons. The fixture
 * resets shared state, sets the connection config shown in the title, constructs the dialog and
 * gives the table a white base so duplicate rows use the light colour. Menus are answered through
 * ui_seam::Script, which records the entries of every menu shown and supplies the choice. Tests
 * that pass positions show the dialog first so viewport geometry is real.
 */
#include "dialog_test_support.h"
#include "dialogs/selection_dialog.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A default QColor is invalid. rowBackground returns it when a cell has no item or no background
// role, so it means "not coloured".
const QColor kNoBackground;

// Stores the description under the key desc, the text the dialog puts between the parentheses of a
// label.
vontrel::TagInfo tag(int id, const char* name, const char* desc)
{
    vontrel::TagInfo t;
    t.tag_id = id;
    t.tag_name = QString::fromUtf8(name);
    t.description.insert(QStringLiteral("desc"), QString::fromUtf8(desc));
    return t;
}

class SelectionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets first so catalogue and config left over from an earlier test cannot reach the
        // title or the list.
        reset_shared_state_for_tests();
        TSDBConn::tsdb_cfg.host = QStringLiteral("db.lan");
        TSDBConn::tsdb_cfg.port = 5433;
        TSDBConn::tsdb_cfg.dbname = QStringLiteral("tsdb_plant");
        // Ids 2 and 5 share the name P. PopulateByNames shows that a lookup by name gives id 5,
        // and the constructor test shows that both still appear in the list.
        TSDBConn::tag_list = {tag(1, "FLOW_A", "Feed"), tag(2, "P", "old pump"),
                              tag(3, "TEMP", "Oven"), tag(5, "P", "new pump"),
                              tag(6, "LEVEL", "Tank")};
        // Built after tag_list is filled: EmptyCatalogueGivesAnEmptyListAndEmptyEntries shows the
        // list is taken from the catalogue at construction.
        dialog = std::make_unique<SelectionDialog>();
        // A light table so the duplicate colour is the pink one unless a test says otherwise.
        setBase(QColor(Qt::white));
    }

    // Changes only the table's Base role. DuplicateColouring shows that the duplicate colour is
    // chosen by this colour's lightness.
    void setBase(const QColor& base)
    {
        QPalette palette = dialog->selected_table->palette();
        palette.setColor(QPalette::Base, base);
        dialog->selected_table->setPalette(palette);
    }

    QTableWidget& table() { return *dialog->selected_table; }

    // A missing item yields a marker text, so the expectations can tell an item with empty text
    // from no item at all.
    QString rowText(int row)
    {
        const QTableWidgetItem* cell = table().item(row, 0);
        return cell ? cell->text() : QStringLiteral("<no item>");
    }

    QColor rowBackground(int row)
    {
        const QTableWidgetItem* cell = table().item(row, 0);
        const QVariant bg = cell ? cell->data(Qt::BackgroundRole) : QVariant();
        return bg.isValid() ? bg.value<QBrush>().color() : kNoBackground;
    }

    // QTableWidget takes ownership of the new item and deletes any item already in that cell.
    void setRow(int row, const QString& text) { table().setItem(row, 0, new QTableWidgetItem(text)); }

    QListWidgetItem* listEntry(const QString& label)
    {
        // Exact, case-sensitive match on the whole label; null when no entry has it.
        const auto found = dialog->signal_list->findItems(label, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Lays the dialog out so positions in the viewports mean something.
    void showDialog()
    {
        dialog->show();
        // Processing events lets showing and layout finish before any geometry is read.
        QApplication::processEvents();
    }

    QPoint rowPos(int row)
    {
        // The centre of the row's cell in viewport coordinates, the space the context-menu slots
        // are called with.
        return table().visualRect(table().model()->index(row, 0)).center();
    }

    std::unique_ptr<SelectionDialog> dialog;
};

const QString kFlow = QStringLiteral("1: FLOW_A (Feed)");
const QString kTemp = QStringLiteral("3: TEMP (Oven)");
const QString kNewP = QStringLiteral("5: P (new pump)");
const QString kLevel = QStringLiteral("6: LEVEL (Tank)");
// Colour for duplicates on a light base; DuplicateColouring names the one used on a dark base.
const QColor kPink(QStringLiteral("#FFD6D6"));

TEST_F(SelectionDialogTest, ConstructionShowsTheCatalogueAndAnEmptyTable)
{
    // The title carries host:port/dbname from the tsdb_cfg values set in SetUp.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Signal from TSDB(db.lan:5433/tsdb_plant)"));
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(dialog->size(), QSize(900, 600));
    // All 16 rows exist from the start with no items, and no row is current.
    EXPECT_EQ(table().rowCount(), 16);
    EXPECT_EQ(table().columnCount(), 1);
    EXPECT_EQ(table().horizontalHeaderItem(0)->text(), QStringLiteral("Selected Signal"));
    EXPECT_EQ(table().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table().currentRow(), -1);
    EXPECT_EQ(table().item(0, 0), nullptr);
    EXPECT_EQ(dialog->search_box->placeholderText(), QStringLiteral("Search"));
    QStringList labels;
    for (int i = 0; i < dialog->signal_list->count(); ++i)
        labels << dialog->signal_list->item(i)->text();
    // Entries follow catalogue order, unsorted, with both P tags present.
    EXPECT_EQ(labels, (QStringList{kFlow, "2: P (old pump)", kTemp, kNewP, kLevel}));
    EXPECT_TRUE(dialog->selected_signals.empty());
}

TEST_F(SelectionDialogTest, PopulateByNames)
{
    // Names match exactly and by case. "" and "unknown" leave rows 1 and 2 empty, "flow_a" leaves
    // row 4 empty, and "P" becomes id 5. The two FLOW_A rows, 0 and 5, are coloured as duplicates.
    QStringList names{"FLOW_A", "", "unknown", "P", "flow_a", "FLOW_A", "TEMP"};
    while (names.size() < 16)
        names << QString();
    // Entries 16 and 17 have no row; only the first 16 names are used.
    names << "LEVEL" << "TEMP";  // beyond the table: ignored

    dialog->populate_selected_signals(names);

    EXPECT_EQ(table().rowCount(), 16);
    const QStringList expected{kFlow, "", "", kNewP, "", kFlow, kTemp};
    for (int row = 0; row < 16; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowText(row), row < expected.size() ? expected[row] : QString());
        // Only rows 0 and 5 are coloured; rows with empty text never count as duplicates.
        EXPECT_EQ(rowBackground(row), row == 0 || row == 5 ? kPink : kNoBackground);
    }
}

TEST_F(SelectionDialogTest, PopulateLeavesRowsItDoesNotFill)
{
    // The name list gives row 2 an unknown name, so the label placed there beforehand must stay.
    setRow(2, kLevel);
    dialog->populate_selected_signals({"TEMP", "", "nope"});
    EXPECT_EQ(rowText(0), kTemp);
    EXPECT_EQ(rowText(2), kLevel);
    dialog->populate_selected_signals({});
    EXPECT_EQ(rowText(15), QString());  // highlighting gave every row an item
}

TEST_F(SelectionDialogTest, InsertWalksDownToTheNextEmptyRow)
{
    // Rows 4 to 6 hold labels, row 7 is empty: writing row 3 moves the selection to row 7.
    for (int row = 4; row <= 6; ++row)
        setRow(row, kLevel);
    // Three blanks count as empty, so row 7 is where the walk stops.
    setRow(7, QStringLiteral("   "));
    table().selectRow(3);
    // The list's double-click signal writes into the current row 3, then moves the selection to
    // the next empty row below, 7.
    emit dialog->signal_list->itemDoubleClicked(listEntry(kFlow));
    EXPECT_EQ(rowText(3), kFlow);
    EXPECT_EQ(table().currentRow(), 7);

    // Repeated double-clicks fill the empty rows below one after another.
    dialog->insert_signal_to_selected(listEntry(kTemp));
    EXPECT_EQ(rowText(7), kTemp);
    EXPECT_EQ(table().currentRow(), 8);
    // Rows 4 to 6 hold the same label and turn pink, while row 3's FLOW_A is unique.
    for (int row = 4; row <= 6; ++row)
        EXPECT_EQ(rowBackground(row), kPink);
    EXPECT_EQ(rowBackground(3), kNoBackground);

    // The last row, or nothing empty below: the selection stays on the row written.
    table().selectRow(15);
    dialog->insert_signal_to_selected(listEntry(kNewP));
    EXPECT_EQ(rowText(15), kNewP);
    EXPECT_EQ(table().currentRow(), 15);
    // Filling rows 9 to 15 leaves no empty row below 8, so the write at row 8 keeps the selection
    // there.
    for (int row = 9; row <= 15; ++row)
        setRow(row, kNewP);
    table().selectRow(8);
    dialog->insert_signal_to_selected(listEntry(kLevel));
    EXPECT_EQ(table().currentRow(), 8);
}

TEST_F(SelectionDialogTest, InsertWithoutCurrentRowChangesNothing)
{
    ASSERT_EQ(table().currentRow(), -1);
    // With no current row, insert creates no items at all.
    dialog->insert_signal_to_selected(listEntry(kFlow));
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(table().item(row, 0), nullptr);
}

TEST_F(SelectionDialogTest, ListMenuAddsTheEntryUnderTheMouse)
{
    showDialog();
    table().selectRow(2);
    dialog->signal_list->setCurrentItem(listEntry(kLevel));
    ui_seam::Script script;
    script.chooseMenuEntry(QStringLiteral("Add to Selected"));

    QListWidgetItem* under = listEntry(kTemp);
    // The entry under the point, TEMP, is added, not the list's current item, LEVEL. It goes into
    // current row 2, and the selection then moves to row 3, the next empty one.
    dialog->show_signal_list_context_menu(dialog->signal_list->visualItemRect(under).center());

    // The list menu offers exactly one entry.
    EXPECT_EQ(script.menuEntriesSeen(), std::vector<QString>{"Add to Selected"});
    EXPECT_EQ(rowText(2), kTemp);
    EXPECT_EQ(table().currentRow(), 3);

    // Below the last entry there is nothing, and no menu.
    dialog->show_signal_list_context_menu(
        QPoint(5, dialog->signal_list->viewport()->height() - 2));
    EXPECT_EQ(script.menuEntriesSeen().size(), 1u);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(SelectionDialogTest, TableMenuMovesAndClearsTheRowUnderTheMouse)
{
    showDialog();
    setRow(0, kFlow);
    setRow(1, kTemp);
    setRow(3, kTemp);
    // Row 10 is current but far away: each action works on the row under the mouse, and the
    // selection follows the moved text.
    table().selectRow(10);
    ui_seam::Script script;

    // Move Up next to an empty row: the texts exchange and the selection follows the text.
    script.chooseMenuEntry(QStringLiteral("Move Up"));
    dialog->show_table_context_menu(rowPos(3));
    EXPECT_EQ(rowText(2), kTemp);
    EXPECT_EQ(rowText(3), QString());
    EXPECT_EQ(table().currentRow(), 2);
    // Rows 1 and 2 now both hold TEMP and are both coloured.
    EXPECT_EQ(rowBackground(1), kPink);
    EXPECT_EQ(rowBackground(2), kPink);

    script.chooseMenuEntry(QStringLiteral("Move Down"));
    // Move Down on row 0 swaps rows 0 and 1. TEMP then sits in rows 0 and 2 and is coloured, while
    // FLOW_A in row 1 is not.
    dialog->show_table_context_menu(rowPos(0));
    EXPECT_EQ(rowText(0), kTemp);
    EXPECT_EQ(rowText(1), kFlow);
    EXPECT_EQ(table().currentRow(), 1);
    EXPECT_EQ(rowBackground(0), kPink);
    EXPECT_EQ(rowBackground(1), kNoBackground);

    // Clearing one of two equal rows leaves neither coloured.
    script.chooseMenuEntry(QStringLiteral("Clear Row"));
    // Clearing row 2 leaves TEMP only in row 0, so its colour goes too.
    dialog->show_table_context_menu(rowPos(2));
    EXPECT_EQ(rowText(2), QString());
    EXPECT_EQ(rowBackground(0), kNoBackground);

    // The edges: the menu is shown and its choice changes nothing.
    table().scrollToBottom();
    QApplication::processEvents();
    setRow(15, kLevel);
    script.chooseMenuEntry(QStringLiteral("Move Down"));
    dialog->show_table_context_menu(rowPos(15));
    table().scrollToTop();
    QApplication::processEvents();
    script.chooseMenuEntry(QStringLiteral("Move Up"));
    dialog->show_table_context_menu(rowPos(0));
    // An answer returning no action stands for a dismissed menu.
    script.answerMenu([](QMenu&) { return nullptr; });  // dismissed
    dialog->show_table_context_menu(rowPos(1));
    EXPECT_EQ(rowText(0), kTemp);
    EXPECT_EQ(rowText(1), kFlow);
    EXPECT_EQ(rowText(15), kLevel);
    // Neither edge move nor the dismissed menu changed rows or selection, so row 1 is still
    // current.
    EXPECT_EQ(table().currentRow(), 1);
    EXPECT_EQ(script.pendingAnswers(), 0);
    // Six table menus were shown: three actions, two edge moves and the dismissed one. Each listed
    // the same three entries in this order, edges included.
    EXPECT_EQ(script.menuEntriesSeen().size(), 6u * 3u);
    EXPECT_EQ(script.menuEntriesSeen()[0], QStringLiteral("Move Up"));
    EXPECT_EQ(script.menuEntriesSeen()[1], QStringLiteral("Move Down"));
    EXPECT_EQ(script.menuEntriesSeen()[2], QStringLiteral("Clear Row"));
}

TEST_F(SelectionDialogTest, NoTableMenuBelowTheLastRow)
{
    // A tall dialog leaves viewport space below row 15, so a point 3 pixels past its bottom hits
    // no row.
    dialog->resize(900, 1200);
    showDialog();
    const int below = table().rowViewportPosition(15) + table().rowHeight(15) + 3;
    ASSERT_LT(below, table().viewport()->height());
    ui_seam::Script script;
    dialog->show_table_context_menu(QPoint(5, below));
    // No row under the point means no menu at all.
    EXPECT_TRUE(script.menuEntriesSeen().empty());
}

TEST_F(SelectionDialogTest, DuplicateColouring)
{
    const struct {
        QColor base;
        QColor colour;
    } themes[] = {{QColor::fromHsl(0, 0, 127), QColor(QStringLiteral("#6B2C2C"))},
                  {QColor::fromHsl(0, 0, 128), kPink}};
    for (const auto& theme : themes) {
        setBase(theme.base);
        for (int row = 0; row < 16; ++row)
            setRow(row, QString());
        setRow(2, kTemp);
        // Rows 2, 5 and 9 differ only by blanks at the ends and are duplicates. Rows 11 and 12
        // differ only by case and are not. The comparison trims but keeps case.
        setRow(5, QStringLiteral("  ") + kTemp);
        setRow(9, kTemp + QStringLiteral(" "));
        setRow(11, kFlow);
        setRow(12, kFlow.toLower());
        dialog->highlight_duplicates();
        for (int row = 0; row < 16; ++row)
            EXPECT_EQ(rowBackground(row), row == 2 || row == 5 || row == 9 ? theme.colour
                                                                           : kNoBackground)
                << row;
    }
}

TEST_F(SelectionDialogTest, SearchHidesAndShowsEntries)
{
    // setText fires the box's change signal, and the filter matches "flow" regardless of case;
    // clearing the box shows every entry again.
    dialog->search_box->setText(QStringLiteral("flow"));
    QStringList visible;
    for (int i = 0; i < dialog->signal_list->count(); ++i)
        if (!dialog->signal_list->item(i)->isHidden())
            visible << dialog->signal_list->item(i)->text();
    EXPECT_EQ(visible, QStringList{kFlow});

    dialog->search_box->clear();
    for (int i = 0; i < dialog->signal_list->count(); ++i)
        EXPECT_FALSE(dialog->signal_list->item(i)->isHidden());
}

TEST_F(SelectionDialogTest, OkBuildsOneEntryPerRowFromTheCatalogue)
{
    // The id before the colon is all that counts. Row 0's id 5 gets the catalogue's name and desc,
    // not the row's own text, and surrounding blanks (row 5) are accepted. A label without a
    // colon, a non-numeric id, a blank row and unknown id 4 give empty entries.
    setRow(0, QStringLiteral("5: renamed in the row (x)"));
    setRow(1, QStringLiteral("garbage"));
    setRow(2, QStringLiteral("abc: FLOW_A (Feed)"));
    setRow(3, QStringLiteral("  "));
    setRow(4, QStringLiteral("4: gone ()"));
    setRow(5, QStringLiteral(" 3: TEMP (Oven) "));

    dialog->ok_button->click();

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const auto& selected = dialog->selected_signals;
    // One entry per table row, 16 in all, with empty rows as empty entries.
    ASSERT_EQ(selected.size(), 16u);
    ASSERT_TRUE(selected[0]);
    EXPECT_EQ(selected[0]->tag_id, 5);
    EXPECT_EQ(selected[0]->tag_name, QStringLiteral("P"));
    EXPECT_EQ(selected[0]->desc, QStringLiteral("new pump"));
    ASSERT_TRUE(selected[5]);
    EXPECT_EQ(selected[5]->tag_id, 3);
    for (std::size_t i : {1, 2, 3, 4, 6, 15})
        EXPECT_FALSE(selected[i]) << i;
}

TEST_F(SelectionDialogTest, EmptyCatalogueGivesAnEmptyListAndEmptyEntries)
{
    TSDBConn::tag_list.clear();
    SelectionDialog empty;
    EXPECT_EQ(empty.signal_list->count(), 0);
    // Even a well-formed label finds no tag when the catalogue is empty.
    empty.selected_table->setItem(0, 0, new QTableWidgetItem(kFlow));
    empty.on_ok_button_clicked();
    ASSERT_EQ(empty.selected_signals.size(), 16u);
    for (const auto& entry : empty.selected_signals)
        EXPECT_FALSE(entry);
}

TEST_F(SelectionDialogTest, CancelRejectsWithoutResult)
{
    setRow(0, kFlow);
    // Cancel must overwrite an earlier Accepted result and leave selected_signals empty even
    // though row 0 is filled.
    dialog->setResult(QDialog::Accepted);
    dialog->cancel_button->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->selected_signals.empty());
}

}  // namespace
