// The export tab offscreen: construction, search, click selection with real mouse clicks,
// moves, the hand-over from the plot, and the request's refusals and early exits. Berlin.
#include "export_test_support.h"

#include "dialogs/tag_list_rows.h"
#include "export/csv_out_widget.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using exporttest::local;

namespace {

// Item texts in row order; with visibleOnly, rows hidden by the search filter are skipped, leaving
// what a user sees.
QStringList texts(const QListWidget* list, bool visibleOnly = false)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        if (!visibleOnly || !list->item(row)->isHidden())
            out << list->item(row)->text();
    return out;
}

// The rows whose item answers `holds` (isSelected, isHidden) with true.
std::set<int> rowsWhere(const QListWidget* list, bool (QListWidgetItem::*holds)() const)
{
    std::set<int> rows;
    for (int row = 0; row < list->count(); ++row)
        if ((list->item(row)->*holds)())
            rows.insert(row);
    return rows;
}

std::set<int> selectedRows(const QListWidget* list)
{
    return rowsWhere(list, &QListWidgetItem::isSelected);
}

std::set<int> hiddenRows(const QListWidget* list)
{
    return rowsWhere(list, &QListWidgetItem::isHidden);
}

// Texts of the hidden rows in ascending row order, since std::set iterates sorted; texts let a
// test follow items across moves that shift row numbers.
QStringList hiddenTexts(const QListWidget* list)
{
    QStringList out;
    for (const int row : hiddenRows(list))
        out << list->item(row)->text();
    return out;
}

// Follows the order of selectedItems(), not necessarily row order; the move tests expect the
// target list to receive rows in exactly this order.
QStringList selectedTexts(const QListWidget* list)
{
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems())
        out << item->text();
    return out;
}

// Scrolling first gives rows far down the 400-tag catalogue an on-screen rectangle, so the click
// at its centre reaches the viewport like a real mouse click and the widget's own modifier
// handling runs.
void click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    list->scrollToItem(list->item(row));
    const QPoint pos = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, pos);
}

// The events of a real double-click: press, release, double-click, release.
void doubleClick(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Unlike click this does not scroll, so it suits only rows already in view, as the rows near
    // the top that the tests use.
    const QPoint pos = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, pos);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, modifiers, pos);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, modifiers, pos);
}

// One step of what a user does on the tab.
struct Step {
    enum { Click, Search, PressRight, PressLeft } what;
    int list = 1;  // 1: tag list, 2: export list
    int row = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Only Search reads the text; the empty default keeps it valid for the other steps.
    const char* text = "";
};

// Aggregate initialisation fills the fields in declaration order, so the text keeps its default.
Step clickAt(int list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Click, list, row, modifiers};
}
Step searchFor(const char* text) { return {Step::Search, 1, 0, Qt::NoModifier, text}; }
// A press reads no other field, so list, row and modifiers keep their defaults.
Step pressRight() { return {Step::PressRight}; }
Step pressLeft() { return {Step::PressLeft}; }

// Replays one step through the widgets a user touches: clicks go through the mouse, setting the
// search text is enough to filter (as the search test shows), and presses click the buttons.
void run(CsvOutWidget& w, const Step& step)
{
    switch (step.what) {
    case Step::Click:
        click(step.list == 1 ? w.listWidget1 : w.listWidget2, step.row, step.modifiers);
        break;
    case Step::Search:
        w.search_box->setText(QString::fromLatin1(step.text));
        break;
    case Step::PressRight:
        w.move_to_right_button->click();
        break;
    case Step::PressLeft:
        w.move_to_left_button->click();
        break;
    }
}

// The labels the fixture's catalogue produces, in catalogue order: id, name and the desc entry in
// parentheses; a tag without desc shows empty parentheses.
const QStringList kCatalogue{"1: FT101 (Feed flow)", "2: Left tank (Level)", "3: TT-5 ()",
                             "4: PT7 (Pressure)",    "5: FIC9 (Reflux)",     "6: LT3 (Drum)"};

class CsvOutWidgetTest : public ::testing::Test {
protected:
    // Each test starts from reset shared state and a six-tag catalogue, which the widget reads
    // when it is built; a test changing tag_list must do so before building, except for what
    // load_screen_tags reads again.
    void SetUp() override
    {
        reset_shared_state_for_tests();
        const auto tag = [](int id, const char* name, const char* desc) {
            vontrel::TagInfo info{id, QString::fromLatin1(name), {}};
            if (desc)
                info.description.insert(QStringLiteral("desc"), QString::fromLatin1(desc));
            // Every tag also carries a unit entry, which kCatalogue shows is left out of the
            // labels.
            info.description.insert(QStringLiteral("unit"), QStringLiteral("m"));
            return info;
        };
        TSDBConn::tag_list = {tag(1, "FT101", "Feed flow"), tag(2, "Left tank", "Level"),
                              tag(3, "TT-5", nullptr),       tag(4, "PT7", "Pressure"),
                              tag(5, "FIC9", "Reflux"),      tag(6, "LT3", "Drum")};
    }

    // Tags 1 to 400, every third a flow ("ft" matches it), the rest temperatures ("tt"): long
    // enough for a few rows to be taken where they are.
    static void useLongCatalogue()
    {
        // The fixture's six tags are dropped, so this must run before the widget is built.
        TSDBConn::tag_list.clear();
        // For example id 3 becomes "3: FT3 (Loop 3)" and id 4 "4: TT4 (Loop 4)"; no desc contains
        // "ft" or "tt", so a search for either splits the list by prefix alone.
        for (int id = 1; id <= 400; ++id)
            TSDBConn::tag_list.push_back(vontrel::TagInfo{
                id, QStringLiteral("%1%2").arg(id % 3 == 0 ? "FT" : "TT").arg(id),
                {{QStringLiteral("desc"), QStringLiteral("Loop %1").arg(id)}}});
    }

    // A shown tab, so its lists have a layout to click into.
    std::unique_ptr<CsvOutWidget> shownWidget()
    {
        auto widget = std::make_unique<CsvOutWidget>();
        // A fixed size gives the lists room enough that each clicked row, once scrolled to, lies
        // inside the viewport.
        widget->resize(900, 700);
        widget->show();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        return widget;
    }
};

TEST_F(CsvOutWidgetTest, ConstructionState)
{
    // The date-time edits are expected to show the moment of construction, so it is bracketed by
    // two clock readings taken around it.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    CsvOutWidget w;
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    EXPECT_EQ(texts(w.listWidget1), kCatalogue);
    EXPECT_EQ(w.listWidget2->count(), 0);
    EXPECT_EQ(w.listWidget1->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(w.listWidget2->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(w.search_box->placeholderText(), QStringLiteral("Search"));
    for (QDateTimeEdit* edit : {w.start_time_edit, w.end_time_edit}) {
        const qint64 shown = edit->dateTime().toSecsSinceEpoch();
        EXPECT_GE(shown, before - 1);
        EXPECT_LE(shown, after);
        EXPECT_EQ(edit->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(edit->calendarPopup());
        EXPECT_EQ(edit->currentSection(), QDateTimeEdit::HourSection);
        EXPECT_EQ(edit->locale().language(), QLocale::English);
    }
    EXPECT_EQ(w.sampling_time_edit->text(), QStringLiteral("1"));
    EXPECT_TRUE(w.export_button->isEnabled());
    EXPECT_EQ(w.export_button->text(), QStringLiteral("Export"));
    EXPECT_FALSE(w.cancel_button->isEnabled());
    EXPECT_EQ(w.cancel_button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w.progress_bar->value(), 0);
    EXPECT_EQ(w.progress_bar->minimum(), 0);
    EXPECT_EQ(w.progress_bar->maximum(), 100);
    // No worker thread exists until an export starts.
    EXPECT_FALSE(w.worker_thread);
    // -1 means no row is recorded for a Shift range yet, the same value click_selection treats as
    // no earlier click.
    EXPECT_EQ(w.last_selected_row_list1, -1);
    EXPECT_EQ(w.last_selected_row_list2, -1);

    // The three group boxes are expected in the order findChildren reports them.
    QStringList groups;
    for (const QGroupBox* box : w.findChildren<QGroupBox*>())
        groups << box->title();
    EXPECT_EQ(groups, (QStringList{"DB tags", "Export tags", "Export Settings"}));
    // Only a single label having both this exact text and centre alignment counts; a label
    // matching one of the two does not.
    bool hint = false;
    for (const QLabel* label : w.findChildren<QLabel*>())
        hint |= label->text() ==
                    "Hints: Use Shift or Ctrl to select multiple items. Double-click to move items." &&
                label->alignment() == Qt::AlignCenter;
    EXPECT_TRUE(hint);
}

TEST_F(CsvOutWidgetTest, SearchFiltersOnlyTheTagListUntilTheTextChanges)
{
    CsvOutWidget w;
    // Tag 6 goes to the export list first, to show that the search leaves the export list
    // unfiltered.
    w.move_single_item_to_right(w.listWidget1->item(5));  // 6: LT3 (Drum)
    // The match ignores case: FT101 matches by its name and "Left tank" by the "ft" inside "Left".
    w.search_box->setText(QStringLiteral("ft"));
    EXPECT_EQ(texts(w.listWidget1, true),
              (QStringList{"1: FT101 (Feed flow)", "2: Left tank (Level)"}));
    EXPECT_EQ(texts(w.listWidget2, true), QStringList{"6: LT3 (Drum)"});

    // A tag coming back is visible although it does not match.
    w.move_single_item_to_left(w.listWidget2->item(0));
    EXPECT_EQ(texts(w.listWidget1, true),
              (QStringList{"1: FT101 (Feed flow)", "2: Left tank (Level)", "6: LT3 (Drum)"}));

    // The filter searches the whole label, parentheses included: "(LEVEL" matches only "(Level)"
    // in row 2, case ignored.
    w.search_box->setText(QStringLiteral("(LEVEL"));
    EXPECT_EQ(texts(w.listWidget1, true), QStringList{"2: Left tank (Level)"});
    // An empty search shows all six rows again.
    w.search_box->clear();
    EXPECT_EQ(texts(w.listWidget1, true).size(), 6);
}

TEST_F(CsvOutWidgetTest, ClickSelectionRules)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier;
    // selected1 and selected2 are the rows selected in each list, recorded1 is the row the next
    // Shift click starts from, hidden1 the rows the search hides.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::set<int> selected1, selected2;
        int recorded1;
        std::set<int> hidden1;
    };
    // Worked through: after rows 0, 2 and 4, a plain click on 3 leaves only 3, so the widget
    // clears what the list's multi-selection mode would keep. A Shift click from recorded row 5 up
    // to 0 adds rows 0 to 5. Shift with Ctrl selects only the clicked row. A click in the export
    // list leaves row 3 recorded for the tag list. The search "t" hides only FIC9, which a range
    // still selects. After row 5 moves out, a Shift click on 3 from recorded 5 stops at the last
    // row, 4.
    const Case cases[] = {
        {"plain click after three selected",
         {clickAt(1, 0), clickAt(1, 2, ctrl), clickAt(1, 4, ctrl), clickAt(1, 3, none)},
         {3}, {}, 3, {}},
        {"ctrl click toggles one item off",
         {clickAt(1, 0), clickAt(1, 2, ctrl), clickAt(1, 4, ctrl), clickAt(1, 2, ctrl)},
         {0, 4}, {}, 2, {}},
        {"shift click selects a run", {clickAt(1, 2), clickAt(1, 5, shift)}, {2, 3, 4, 5}, {}, 5, {}},
        {"shift click upwards adds a run",
         {clickAt(1, 2), clickAt(1, 5, shift), clickAt(1, 0, shift)}, {0, 1, 2, 3, 4, 5}, {}, 0, {}},
        {"shift click keeps what was selected outside its run",
         {clickAt(1, 0), clickAt(1, 3, ctrl), clickAt(1, 5, shift)}, {0, 3, 4, 5}, {}, 5, {}},
        {"shift as the first click", {clickAt(1, 3, shift)}, {3}, {}, 3, {}},
        {"shift with ctrl", {clickAt(1, 1), clickAt(1, 4, shift | ctrl)}, {4}, {}, 4, {}},
        {"export list keeps its own row", {clickAt(1, 3), clickAt(2, 0), clickAt(1, 1, shift)},
         {1, 2, 3}, {0}, 1, {}},
        {"shift range over hidden rows",  // "t" hides 5: FIC9 (Reflux)
         {clickAt(1, 0), searchFor("t"), clickAt(1, 5, shift)}, {0, 1, 2, 3, 4, 5}, {}, 5, {4}},
        {"shift range reaching past a shrunk list",  // the recorded row 5 is gone
         {clickAt(1, 5), pressRight(), clickAt(1, 3, shift)}, {3, 4}, {}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = shownWidget();
        // Each case's export list holds two rows, so list 2 has rows to click and a move to the
        // right appends after them.
        w->listWidget2->addItems({"7: X ()", "8: Y ()"});
        for (const Step& step : c.steps)
            run(*w, step);
        // recorded1 is compared as well because the next Shift click starts from it; hidden1 shows
        // that a search leaves the selection alone.
        EXPECT_EQ(selectedRows(w->listWidget1), c.selected1);
        EXPECT_EQ(selectedRows(w->listWidget2), c.selected2);
        EXPECT_EQ(w->last_selected_row_list1, c.recorded1);
        EXPECT_EQ(hiddenRows(w->listWidget1), c.hidden1);
    }
}

TEST_F(CsvOutWidgetTest, ClickInTheExportListLeavesTheTagListAlone)
{
    auto w = shownWidget();
    w->listWidget2->addItems({"7: X ()", "8: Y ()", "9: Z ()"});
    click(w->listWidget1, 1);
    click(w->listWidget2, 0);
    // The export list keeps its own recorded row: Shift on row 2 from row 0 selects rows 0 to 2
    // there, while the tag list's row 1 stays selected and recorded.
    click(w->listWidget2, 2, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(w->listWidget1), std::set<int>{1});
    EXPECT_EQ(selectedRows(w->listWidget2), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(w->last_selected_row_list1, 1);
    EXPECT_EQ(w->last_selected_row_list2, 2);
}

// Selecting a range row by row merges each row into all the earlier ones: the cost grows with the
// square of the range.
TEST_F(CsvOutWidgetTest, AShiftRangeIsSelectedInOneCall)
{
    useLongCatalogue();
    auto w = shownWidget();
    click(w->listWidget1, 2);
    // The spy is attached after the anchor click, so it counts only what the Shift click causes.
    QSignalSpy changes(w->listWidget1->selectionModel(), &QItemSelectionModel::selectionChanged);
    click(w->listWidget1, 37, Qt::ShiftModifier);
    // Rows 2 to 37 inclusive make 36; row 37 lies beyond the first screen, so click scrolls to it.
    EXPECT_EQ(selectedRows(w->listWidget1).size(), 36u);
    EXPECT_LE(changes.count(), 2);  // the list's own toggle of the clicked row, then the range
}

TEST_F(CsvOutWidgetTest, ButtonsMoveTheSelectionToTheEndOfTheOtherList)
{
    auto w = shownWidget();
    w->move_to_right_button->click();  // nothing selected
    EXPECT_EQ(texts(w->listWidget1), kCatalogue);
    EXPECT_EQ(w->listWidget2->count(), 0);

    // The order of selectedItems is taken before the move, because the export list must receive
    // the rows in exactly that order rather than in row order.
    click(w->listWidget1, 4);
    click(w->listWidget1, 1, Qt::ControlModifier);
    QStringList reported;
    for (const QListWidgetItem* item : w->listWidget1->selectedItems())
        reported << item->text();
    ASSERT_EQ(reported.size(), 2);
    w->move_to_right_button->click();
    EXPECT_EQ(texts(w->listWidget2), reported);
    // Rows 1 and 4 (Left tank and FIC9) are gone; the rest keep their catalogue order.
    EXPECT_EQ(texts(w->listWidget1),
              (QStringList{"1: FT101 (Feed flow)", "3: TT-5 ()", "4: PT7 (Pressure)", "6: LT3 (Drum)"}));
    // Rows arriving in the target list are not selected.
    EXPECT_TRUE(w->listWidget2->selectedItems().isEmpty());

    w->listWidget2->selectAll();
    QStringList back;
    for (const QListWidgetItem* item : w->listWidget2->selectedItems())
        back << item->text();
    // Moving back appends at the end of the tag list instead of restoring catalogue positions.
    w->move_to_left_button->click();
    EXPECT_EQ(texts(w->listWidget1),
              QStringList({"1: FT101 (Feed flow)", "3: TT-5 ()", "4: PT7 (Pressure)", "6: LT3 (Drum)"}) + back);
    EXPECT_EQ(w->listWidget2->count(), 0);
}

// Selections with gaps and hidden rows, a few rows (taken where they are) and many (the source
// list refilled once), both ways.
TEST_F(CsvOutWidgetTest, MovesKeepBothListsOrderAndWhatIsShown)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case {
        const char* name;
        std::vector<Step> steps;  // they end with the selection to move
        Step press;
        bool inPlace;  // the way the rows are taken, which the case is there to cover
        const char* searchAfter;
    };
    // With "ft" typed only rows 2, 5, 8, ... (ids 3, 6, 9, ...) of the tag list are shown; with
    // "tt" all others.
    const Case cases[] = {
        {"a few rows with gaps", {clickAt(1, 30), clickAt(1, 3, ctrl), clickAt(1, 17, ctrl)},
         pressRight(), true, "tt1"},
        {"many rows with gaps, beside a selected export row",
         {clickAt(1, 399), pressRight(), clickAt(2, 0), clickAt(1, 2), clickAt(1, 12, shift),
          clickAt(1, 20, ctrl), clickAt(1, 30, shift), clickAt(1, 25, ctrl)},
         pressRight(), false, "ft"},
        {"a few rows, hidden ones among them and among the rest",
         {clickAt(1, 1), clickAt(1, 3, shift), searchFor("tt")}, pressRight(), true, "loop 1"},
        {"many rows, hidden ones among them and among the rest",
         {searchFor("ft"), clickAt(1, 2), clickAt(1, 32, shift)}, pressRight(), false, "tt"},
        {"back: many rows with gaps into a filtered tag list",
         {clickAt(1, 0), clickAt(1, 29, shift), pressRight(), searchFor("ft"), clickAt(2, 1),
          clickAt(2, 25, shift), clickAt(2, 10, ctrl)},
         pressLeft(), false, "3"},
        {"back: a few rows into a filtered tag list",
         {clickAt(1, 0), clickAt(1, 199, shift), pressRight(), searchFor("ft"), clickAt(2, 4),
          clickAt(2, 2, ctrl)},
         pressLeft(), true, ""},
    };
    // Every case gets a fresh 400-tag catalogue and a new widget, so the steps of one case cannot
    // affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useLongCatalogue();
        auto w = shownWidget();
        for (const Step& step : c.steps)
            run(*w, step);
        // The press decides the direction: PressRight takes from the tag list, PressLeft from the
        // export list.
        QListWidget* from = c.press.what == Step::PressRight ? w->listWidget1 : w->listWidget2;
        QListWidget* to = from == w->listWidget1 ? w->listWidget2 : w->listWidget1;
        const QStringList moving = selectedTexts(from);
        // takesInPlace is the widget's own choice between taking rows where they are and refilling
        // the source list once; asserting it first makes sure each case goes down the path its
        // inPlace flag names.
        ASSERT_EQ(taglist::takesInPlace(from->count(), static_cast<int>(hiddenRows(from).size()),
                                        moving.size()),
                  c.inPlace);
        // Expectations are built from texts captured before the press: the source minus the moving
        // labels, the target with them appended in selection order.
        const QStringList fromBefore = texts(from), toBefore = texts(to);
        const QStringList selectedInTarget = selectedTexts(to);
        // Tag-list rows that were hidden and stay must still be hidden; rows leaving it drop out
        // of the list, and rows arriving in it are shown.
        QStringList hiddenStaying = hiddenTexts(w->listWidget1);
        for (const QString& label : moving)
            hiddenStaying.removeOne(label);
        // A move leaves both recorded rows as they were, even when that row no longer exists; the
        // shrunk-list click case relies on this.
        const int recorded1 = w->last_selected_row_list1, recorded2 = w->last_selected_row_list2;

        run(*w, c.press);

        QStringList staying = fromBefore;
        // removeOne drops the first equal label; labels are unique by id, so each moving row is
        // removed once.
        for (const QString& label : moving)
            staying.removeOne(label);
        EXPECT_EQ(texts(from), staying);
        EXPECT_EQ(texts(to), toBefore + moving);
        EXPECT_TRUE(from->selectedItems().isEmpty());
        EXPECT_EQ(selectedTexts(to), selectedInTarget);  // the rows that arrive are not selected
        EXPECT_EQ(hiddenTexts(w->listWidget1), hiddenStaying);  // arrivals are shown
        EXPECT_TRUE(hiddenRows(w->listWidget2).empty());
        EXPECT_EQ(w->last_selected_row_list1, recorded1);
        EXPECT_EQ(w->last_selected_row_list2, recorded2);

        // After the move a new search must filter the whole tag list, arrivals included, by
        // case-insensitive substring of the full label: "loop 1" matches "Loop 1", "Loop 10",
        // "Loop 100" and so on.
        w->search_box->setText(QString::fromLatin1(c.searchAfter));
        QStringList matching;
        for (const QString& label : texts(w->listWidget1))
            if (label.contains(QLatin1String(c.searchAfter), Qt::CaseInsensitive))
                matching << label;
        EXPECT_EQ(texts(w->listWidget1, true), matching);
    }
}

// Row by row, each row taken out moves every later row and visits every persistent index:
// k rows cost k passes over the list.
TEST_F(CsvOutWidgetTest, AMoveOfManyRowsChangesEachListOnce)
{
    useLongCatalogue();
    auto w = shownWidget();
    // How often the source loses rows and the target gains rows while `button` moves.
    const auto changes = [](QListWidget* from, QListWidget* to, QPushButton* button) {
        // A removal counts either as rowsRemoved or as a model reset, since the source may be
        // refilled rather than shrunk; one rowsInserted means the target got every row in one
        // batch.
        QSignalSpy removed(from->model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(from->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(to->model(), &QAbstractItemModel::rowsInserted);
        button->click();
        return std::make_pair(removed.count() + reset.count(), inserted.count());
    };
    // Rows 3 to 33 are 31 rows; deselecting 20 leaves 30, as the count below confirms.
    click(w->listWidget1, 3);
    click(w->listWidget1, 33, Qt::ShiftModifier);
    click(w->listWidget1, 20, Qt::ControlModifier);
    EXPECT_EQ(changes(w->listWidget1, w->listWidget2, w->move_to_right_button),
              std::make_pair(1, 1));
    ASSERT_EQ(w->listWidget2->count(), 30);
    click(w->listWidget2, 0);
    click(w->listWidget2, 29, Qt::ShiftModifier);
    EXPECT_EQ(changes(w->listWidget2, w->listWidget1, w->move_to_left_button),
              std::make_pair(1, 1));
    // All 30 rows came back, so the tag list holds the full 400 again.
    EXPECT_EQ(w->listWidget1->count(), 400);
}

TEST_F(CsvOutWidgetTest, DoubleClickMovesExactlyThatItem)
{
    auto w = shownWidget();
    // Row 0 is selected before the double-click on row 2, yet only row 2 moves and the tag list
    // ends with nothing selected.
    click(w->listWidget1, 0);
    doubleClick(w->listWidget1, 2);
    EXPECT_EQ(texts(w->listWidget2), QStringList{"3: TT-5 ()"});
    EXPECT_EQ(w->listWidget1->count(), 5);
    EXPECT_TRUE(w->listWidget1->selectedItems().isEmpty());

    doubleClick(w->listWidget2, 0);
    EXPECT_EQ(w->listWidget2->count(), 0);
    // A double-click in the export list sends its row back to the end of the tag list.
    EXPECT_EQ(texts(w->listWidget1).last(), QStringLiteral("3: TT-5 ()"));

    // With Ctrl held the rows selected before stay selected.
    click(w->listWidget1, 0);
    // After TT-5 went back to the end, row 3 is FIC9; Ctrl keeps FT101 and FIC9 selected while
    // Left tank, row 1, moves out.
    click(w->listWidget1, 3, Qt::ControlModifier);
    doubleClick(w->listWidget1, 1, Qt::ControlModifier);
    EXPECT_EQ(texts(w->listWidget2), QStringList{"2: Left tank (Level)"});
    EXPECT_EQ(selectedTexts(w->listWidget1),
              (QStringList{"1: FT101 (Feed flow)", "5: FIC9 (Reflux)"}));
}

TEST_F(CsvOutWidgetTest, LoadScreenTagsTakesCatalogueTagsInReverseOrder)
{
    struct Case {
        const char* name;
        std::vector<int> ids;
        qint64 start, end;
        QStringList exportList;
    };
    const qint64 t0 = local(2024, 5, 1, 8, 15, 30), t1 = local(2024, 5, 1, 9, 15, 30);
    const Case cases[] = {
        {"ids with a repeat", {2, 4, 2}, t0, t1, {"4: PT7 (Pressure)", "2: Left tank (Level)"}},
        {"unknown ids are ignored", {99, 1}, t0, t1, {"1: FT101 (Feed flow)"}},
        {"no ids", {}, t0, t1, {}},
        {"start after end is kept", {3}, t1, t0, {"3: TT-5 ()"}},
    };
    // Worked: ids {2, 4, 2} give PT7 then Left tank, each once, in reverse catalogue order rather
    // than the order of the ids; id 99 is skipped; a start after the end is stored as given, the
    // export request being where times are refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvOutWidget w;
        // Tag 6 is put in the export list and a search typed first: loading replaces the export
        // list, LT3 returns to the tag list, and the search text stays in the box without being
        // applied.
        w.move_single_item_to_right(w.listWidget1->item(5));
        w.search_box->setText(QStringLiteral("zzz"));
        w.load_screen_tags(c.ids, c.start, c.end);

        EXPECT_EQ(texts(w.listWidget2), c.exportList);
        QStringList rest = kCatalogue;
        for (const QString& taken : c.exportList)
            rest.removeOne(taken);
        EXPECT_EQ(texts(w.listWidget1, true), rest);  // the search text is not applied
        EXPECT_EQ(w.start_time_edit->dateTime().toSecsSinceEpoch(), c.start);
        EXPECT_EQ(w.end_time_edit->dateTime().toSecsSinceEpoch(), c.end);
        EXPECT_EQ(w.search_box->text(), QStringLiteral("zzz"));
    }
}

TEST_F(CsvOutWidgetTest, LoadScreenTagsOfManyIdsTakesThemInOneBatch)
{
    useLongCatalogue();
    CsvOutWidget w;
    w.search_box->setText(QStringLiteral("ft"));
    std::vector<int> ids{999};
    QStringList exportList, tagList;
    // Counting down from 400 gives the export list in reverse catalogue order for even ids, while
    // prepending the odd ids gives the tag list in catalogue order.
    for (int id = 400; id >= 1; --id) {
        const QString label = QStringLiteral("%1: %2%1 (Loop %1)")
                                  .arg(QString::number(id), QLatin1String(id % 3 ? "TT" : "FT"));
        if (id % 2 == 0) {
            ids.push_back(id);
            exportList << label;
        } else {
            tagList.prepend(label);
        }
    }
    QSignalSpy removed(w.listWidget1->model(), &QAbstractItemModel::rowsRemoved);
    w.load_screen_tags(ids, 0, 0);
    // Taking 200 ids emits no rowsRemoved on the tag list, so the list is rebuilt rather than
    // shrunk row by row.
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(texts(w.listWidget2), exportList);
    EXPECT_EQ(texts(w.listWidget1, true), tagList);  // the search text is not applied

    // The rebuilt list still filters: "tt1" matches TT1, TT11, TT13 and the other odd ids starting
    // with 1.
    w.search_box->setText(QStringLiteral("tt1"));
    EXPECT_EQ(texts(w.listWidget1, true),
              tagList.filter(QStringLiteral("tt1"), Qt::CaseInsensitive));
}

TEST_F(CsvOutWidgetTest, LoadScreenTagsReadsTheCatalogueAgain)
{
    CsvOutWidget w;
    // A tag appended after construction is still found by load_screen_tags; it goes to the export
    // list, and the tag list keeps its six rows.
    TSDBConn::tag_list.push_back(vontrel::TagInfo{12, QStringLiteral("TT-5"), {}});
    w.load_screen_tags({12}, 0, 0);
    EXPECT_EQ(texts(w.listWidget2), QStringList{"12: TT-5 ()"});
    EXPECT_EQ(w.listWidget1->count(), 6);
}

class ExportRequestTest : public CsvOutWidgetTest {
protected:
    void SetUp() override
    {
        CsvOutWidgetTest::SetUp();
        w = std::make_unique<CsvOutWidget>();
        // 08:00 local on 2024-05-01, the start of every range below.
        start = local(2024, 5, 1, 8);
    }

    // Sets the edits directly, without load_screen_tags, for tests that fill the export list by
    // hand.
    void setRange(qint64 from, qint64 to)
    {
        w->start_time_edit->setDateTime(QDateTime::fromSecsSinceEpoch(from, Qt::LocalTime));
        w->end_time_edit->setDateTime(QDateTime::fromSecsSinceEpoch(to, Qt::LocalTime));
    }

    // The state a request must leave when it ends without starting a worker: buttons as built, bar
    // at 0, no thread.
    void expectUnchanged()
    {
        EXPECT_TRUE(w->export_button->isEnabled());
        EXPECT_FALSE(w->cancel_button->isEnabled());
        EXPECT_EQ(w->progress_bar->value(), 0);
        EXPECT_FALSE(w->worker_thread);
    }

    std::unique_ptr<CsvOutWidget> w;
    qint64 start = 0;
};

TEST_F(ExportRequestTest, RefusalsShowTheFirstFailingTest)
{
    struct Case {
        const char* name;
        bool withTags;
        qint64 length;
        const char* text;
    };
    // The checks run in order (list, then order of the times, then length), so the first case,
    // failing two of them, reports only the empty list; 432001 is five days (432000 seconds) plus
    // one.
    const Case cases[] = {
        {"empty list and same second", false, 0, "No tags selected for export!"},
        {"same second", true, 0, "End time must be greater than start time!"},
        {"end before start", true, -60, "End time must be greater than start time!"},
        {"one second over five days", true, 432001, "Time range cannot exceed 5 days!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->load_screen_tags(c.withTags ? std::vector<int>{1} : std::vector<int>{}, start,
                            start + c.length);
        ui_seam::Script script;  // no answers: a file dialog here would fail the call
        w->export_button->click();
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Information);
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Export Error"));
        EXPECT_EQ(script.boxes()[0].text, QString::fromLatin1(c.text));
        expectUnchanged();
    }
}

TEST_F(ExportRequestTest, FiveDaysExactlyGoOnToTheFileDialog)
{
    // Exactly 432000 seconds, five days, passes, so the limit includes its end.
    w->load_screen_tags({1}, start, start + 432000);
    ui_seam::Script script;
    script.answerFileName(QString());  // cancelled
    w->export_data();
    EXPECT_TRUE(script.boxes().empty());
    ASSERT_EQ(script.fileDialogs().size(), 1u);
    EXPECT_EQ(script.fileDialogs()[0].caption, "Save File");
    // The proposed name comes from the end time: start plus five days is 2024-05-06 08:00:00.
    EXPECT_EQ(script.fileDialogs()[0].proposedPath, "export_20240506_080000.csv");
    EXPECT_EQ(script.fileDialogs()[0].filter, "Text Files (*.csv);;All Files (*)");
    // The one scripted answer was used, so the file dialog was shown once.
    EXPECT_EQ(script.pendingAnswers(), 0);
    expectUnchanged();
}

TEST_F(ExportRequestTest, UnusableSamplingTextFailsBeforeAnyDialog)
{
    w->load_screen_tags({1}, start, start + 60);
    // An empty sampling text makes the request throw rather than show a box, and before the file
    // dialog, for which no answer is scripted.
    w->sampling_time_edit->setText(QString());
    ui_seam::Script script;
    EXPECT_THROW(w->export_data(), std::invalid_argument);
    EXPECT_TRUE(script.boxes().empty());
    expectUnchanged();
}

TEST_F(ExportRequestTest, AnExportListEntryWithoutAnIdFails)
{
    // A hand-added row without a number before the colon makes the request throw instead of
    // showing an error box.
    w->listWidget2->addItem(QStringLiteral("tag: x ()"));
    setRange(start, start + 60);
    ui_seam::Script script;
    EXPECT_THROW(w->export_data(), std::invalid_argument);
    expectUnchanged();
}

TEST_F(ExportRequestTest, ConfirmationShowsTheRequestAndNoChangesNothing)
{
    struct Case {
        QString sampling;
        const char* samplingText;
    };
    // 0 and 2000000 are not refused; the confirmation repeats the text as typed.
    for (const Case& c : {Case{"60", "60"}, Case{"0", "0"}, Case{"2000000", "2000000"}}) {
        SCOPED_TRACE(c.samplingText);
        // From 08:00:00 on 1 May to 10:30:59 on 3 May is 2 days, 2 hours, 30 minutes and 59
        // seconds; the confirmation leaves out the seconds.
        w->load_screen_tags({2, 1, 3}, start, local(2024, 5, 3, 10, 30, 59));
        w->sampling_time_edit->setText(c.sampling);  // set directly: the validator only guards typing
        ui_seam::Script script;
        script.answerFileName(QStringLiteral("/data/out.csv"));
        // Answering No ends the request after the confirmation, with no worker started.
        script.answerQuestion(QMessageBox::No);
        w->export_button->click();
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Question);
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Export Confirmation"));
        EXPECT_EQ(script.boxes()[0].text,
                  QStringLiteral("Do you want to export data to csv as following?\n"
                                 "File name: /data/out.csv\n"
                                 "From: 2024-05-01 08:00:00\n"
                                 "To: 2024-05-03 10:30:59\n"
                                 "Duaration: 2 days, 2 hours, 30 minutes\n"
                                 "Number of tags: 3\n"
                                 "Sampling Time: ") +
                      QString::fromLatin1(c.samplingText) + QStringLiteral(" seconds"));
        EXPECT_EQ(script.pendingAnswers(), 0);
        expectUnchanged();
    }
}

}  // namespace
