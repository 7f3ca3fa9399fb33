/*
 * Tests for dataGridPanel, the tag table: its headers per language, the items and row widgets it
 * builds from the global shared rows, how update_table, swap_rows and the row editors keep widgets
 * and shared rows in step, and how limit, cursor and current cells are read and formatted. Each
 * test gets fresh shared state from the PanelTest fixture and seeds rows before makePanel when the
 * panel must see them. Results are observed through QSignalSpy, captured standard output and
 * ui_seam::Script answers for menus and colour dialogs. Widget-level tests show the panel and
 * drive it with QTest mouse and key events.
 */
#include "table/line_style_combo.h"

#include "shims/ui_seam.h"
#include "table_test_support.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Used as a cursor value that must be shown as a dash.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Spies on every signal of the table, and on its cell notifications.
struct TableSpies {
    // Each spy connects here, so it counts only signals emitted after the TableSpies is made.
    explicit TableSpies(dataGridPanel& p)
        : yHiLO(&p, &dataGridPanel::yHiLOChangedSignal),
          tagChanged(&p, &dataGridPanel::tagChangedSignal),
          rowSelected(&p, &dataGridPanel::rowSelectedSignal),
          lineStyle(&p, &dataGridPanel::lineStyleChangedSignal),
          clearPlot(&p, &dataGridPanel::clearPlotSignal),
          cellChanged(&p, &QTableWidget::cellChanged)
    {
    }
    // Sum over all six spies; zero means the call under test emitted none of them.
    int total() const
    {
        return yHiLO.count() + tagChanged.count() + rowSelected.count() + lineStyle.count() +
               clearPlot.count() + cellChanged.count();
    }
    QSignalSpy yHiLO, tagChanged, rowSelected, lineStyle, clearPlot, cellChanged;
};

using GridPanel = PanelTest;

// A real double-click: the first click, then the double-click event.
void doubleClick(dataGridPanel& table, const QPoint& pos)
{
    // Positions are viewport coordinates, as returned by visualItemRect.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

// The in-place editor currently shown in the table, if any.
QLineEdit* openEditor(const dataGridPanel& table)
{
    // Only visible editors count, so a hidden QLineEdit left among the viewport's children reads
    // as no editor.
    for (QLineEdit* editor : table.viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

TEST_F(GridPanel, HeadersByLanguage)
{
    const QStringList english = {"DBID",          "Tag Name",   "Description", "Cursor Value",
                                 "Current Value", "Low Limit",  "High Limit",  "Show",
                                 "Color",         "Line Style", "Line Width"};
    const QStringList chinese = {"DBID",
                                 QString::fromUtf8("位号"),
                                 QString::fromUtf8("描述"),
                                 QString::fromUtf8("游标值"),
                                 QString::fromUtf8("当前值"),
                                 QString::fromUtf8("显示下限"),
                                 QString::fromUtf8("显示上限"),
                                 QString::fromUtf8("显示"),
                                 QString::fromUtf8("颜色"),
                                 QString::fromUtf8("线型"),
                                 QString::fromUtf8("线宽")};
    struct Case {
        const char* language;
        QStringList headers;
    };
    // German, and the empty language string, both fall back to the English headers.
    for (const Case& c :
         {Case{"en", english}, Case{"zh", chinese}, Case{"de", english}, Case{"", english}}) {
        // Built directly with a null parent and a language code rather than through makePanel, so
        // each case owns its own table.
        dataGridPanel table(nullptr, QString::fromLatin1(c.language));
        // Row and column counts do not depend on the language.
        ASSERT_EQ(table.rowCount(), 16);
        ASSERT_EQ(table.columnCount(), 11);
        for (int column = 0; column < 11; ++column)
            EXPECT_EQ(table.horizontalHeaderItem(column)->text(), c.headers[column]) << c.language;
        EXPECT_EQ(table.horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        EXPECT_EQ(table.horizontalHeader()->styleSheet(),
                  "QHeaderView::section { font-weight: bold; }");
    }
}

TEST_F(GridPanel, ColumnMappingAndBehaviour)
{
    dataGridPanel& table = makePanel();
    // A panel built with no language argument uses English.
    EXPECT_EQ(table.language, "en");
    // column_mapping maps field names to the col indices.
    ASSERT_EQ(table.column_mapping.size(), 11);
    EXPECT_EQ(table.column_mapping.value("LowerLimit"), col::LowerLimit);
    EXPECT_EQ(table.column_mapping.value("UpperLimit"), col::UpperLimit);
    EXPECT_EQ(table.column_mapping.value("LineWidth"), col::LineWidth);
    EXPECT_EQ(table.selectionBehavior(), QAbstractItemView::SelectRows);
    // Only a double-click may start editing; with NoFocus the table cannot take key presses that
    // would open an editor.
    EXPECT_EQ(table.editTriggers(),
              QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
    EXPECT_EQ(table.focusPolicy(), Qt::NoFocus);
    // FIXED_COLUMNS has 9 entries for the 11 columns; entry 3 is UpperLimit with a 130 pixel
    // minimum width.
    ASSERT_EQ(dataGridPanel::FIXED_COLUMNS.size(), 9u);
    EXPECT_STREQ(dataGridPanel::FIXED_COLUMNS[3].field, "UpperLimit");
    EXPECT_EQ(dataGridPanel::FIXED_COLUMNS[3].min_width_px, 130);
}

TEST_F(GridPanel, TextColumnsHoldCentredItemsAndOnlyLimitsAreEditable)
{
    dataGridPanel& table = makePanel();
    for (int row = 0; row < 16; ++row) {
        // Columns 0 through UpperLimit hold items, and only the two limit columns carry
        // ItemIsEditable.
        for (int column = 0; column <= col::UpperLimit; ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            ASSERT_NE(item, nullptr) << row << "," << column;
            EXPECT_EQ(item->textAlignment(), Qt::AlignCenter);
            const bool editable = column == col::LowerLimit || column == col::UpperLimit;
            EXPECT_EQ(bool(item->flags() & Qt::ItemIsEditable), editable) << column;
            EXPECT_TRUE(item->flags() & Qt::ItemIsSelectable);
        }
        // Show through LineWidth hold widgets and no items, which is why cell() gives its
        // placeholder there.
        for (int column = col::Show; column <= col::LineWidth; ++column) {
            EXPECT_EQ(table.item(row, column), nullptr);
            EXPECT_NE(table.cellWidget(row, column), nullptr);
        }
    }
    // A refresh keeps the items and their alignment.
    table.update_table();
    EXPECT_EQ(table.item(3, col::Cursor)->textAlignment(), Qt::AlignCenter);
}

TEST_F(GridPanel, RowWidgetsStartFromTheSharedRows)
{
    // Row 4 is seeded before makePanel so its widgets are built from these values.
    sharedRow(4).Show = false;
    sharedRow(4).LineWidth = 5;
    sharedRow(4).LineStyle = Qt::DashDotLine;
    makePanel();
    for (int row = 0; row < 16; ++row) {
        QComboBox* widths = widthCombo(row);
        // Width choices are the texts 1 to 5.
        ASSERT_EQ(widths->count(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(widths->itemText(i), QString::number(i + 1));
        auto* style = qobject_cast<LineStyleComboBox*>(styleCombo(row));
        ASSERT_NE(style, nullptr);
        // Colours cycle through LINE_COLORS by row modulo 10, so row 12 gets the same colour as
        // row 2.
        EXPECT_EQ(style->pen_color, QColor(QString::fromLatin1(LINE_COLORS[row % 10])));
        EXPECT_TRUE(colorButton(row)->text().isEmpty());
        EXPECT_EQ(colorButton(row)->styleSheet(),
                  QStringLiteral("background-color: ") + LINE_COLORS[row % 10] + ";");
    }
    EXPECT_TRUE(showBox(0)->isChecked());
    // Untouched row 0 shows the defaults: checked and width 2.
    EXPECT_EQ(widthCombo(0)->currentText(), "2");
    EXPECT_FALSE(showBox(4)->isChecked());
    EXPECT_EQ(widthCombo(4)->currentText(), "5");
    // DashDotLine sits at index 3; the tests below also expect DashLine at 1, DotLine at 2 and
    // DashDotDotLine at 4.
    EXPECT_EQ(styleCombo(4)->currentIndex(), 3);
    // Building the widgets writes nothing back to the seeded row.
    EXPECT_FALSE(sharedRow(4).Show);
    EXPECT_EQ(sharedRow(4).LineStyle, Qt::DashDotLine);
}

TEST_F(GridPanel, DoubleClickEditsOnlyTheLimitCells)
{
    dataGridPanel& table = makePanel();
    // A large, shown table puts every column inside the viewport, so visualItemRect gives
    // clickable points.
    table.resize(1600, 900);
    table.show();
    QCoreApplication::processEvents();
    // One answer is queued for each of the seven columns tried, more than the five read-only
    // columns use; each answer counts the menu and picks no action.
    ui_seam::Script script;
    int menus = 0;
    for (int i = 0; i < 7; ++i)
        script.answerMenu([&menus](QMenu&) -> QAction* {
            ++menus;
            return nullptr;
        });
    for (int column = 0; column <= col::UpperLimit; ++column) {
        const int menusBefore = menus;
        const QRect rect = table.visualItemRect(table.item(2, column));
        doubleClick(table, rect.center());
        const bool limit = column == col::LowerLimit || column == col::UpperLimit;
        QLineEdit* editor = openEditor(table);
        EXPECT_EQ(editor != nullptr, limit) << column;
        EXPECT_EQ(menus - menusBefore, limit ? 0 : 1) << column;  // read-only cells: the row menu
        if (limit) {
            ASSERT_NE(editor, nullptr);
            // The editor opens on an untouched row's default limits, 0.0 low and 100.0 high.
            EXPECT_EQ(editor->text(), column == col::LowerLimit ? "0.0" : "100.0");
            // Escape closes the editor, so the next column starts with none open.
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_EQ(openEditor(table), nullptr);
        }
    }
}

TEST_F(GridPanel, ClickSelectsTheWholeRowAndTypingOpensNoEditor)
{
    dataGridPanel& table = makePanel();
    table.resize(1600, 900);
    table.show();
    QCoreApplication::processEvents();
    QSignalSpy selected(&table, &dataGridPanel::rowSelectedSignal);
    // A single click on an editable limit cell selects the row rather than editing.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier,
                      table.visualItemRect(table.item(5, col::UpperLimit)).center());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 5);
    EXPECT_EQ(table.selectedItems().size(), 7);  // every item of the row
    // Typing opens no editor because the table never takes focus.
    QTest::keyClicks(table.viewport(), "42");
    EXPECT_EQ(openEditor(table), nullptr);
    EXPECT_FALSE(table.hasFocus());
}

TEST_F(GridPanel, RefreshWritesTheRowTexts)
{
    putTag(0, 0, QStringLiteral("ZERO"), QStringLiteral("first tag"));
    // 0.00001 is chosen to show that a small limit is printed in exponent form, 1e-05.
    sharedRow(0).UpperLimit = 0.00001;
    sharedRow(0).LowerLimit = -3.25;
    sharedRow(0).Current = 23.399999618530273;
    sharedRow(0).Cursor = 2.5;
    putTag(1, 17, QStringLiteral("T17"));
    makePanel();

    struct Case {
        int row, column;
        const char* text;
    };
    // Row 0 shows its fields in full, Current with all its digits. Row 1 has a tag but no values:
    // Cursor is empty, Current is a dash, and the limits show the defaults. Untouched row 2 shows
    // empty DBID and name, while Current still shows a dash.
    const Case cases[] = {
        {0, col::DBID, "0"},
        {0, col::TagName, "ZERO"},
        {0, col::Description, "first tag"},
        {0, col::Cursor, "2.5"},
        {0, col::Current, "23.399999618530273"},
        {0, col::UpperLimit, "1e-05"},
        {0, col::LowerLimit, "-3.25"},
        {1, col::DBID, "17"},
        {1, col::Cursor, ""},
        {1, col::Current, "-"},
        {1, col::UpperLimit, "100.0"},
        {1, col::LowerLimit, "0.0"},
        {2, col::DBID, ""},
        {2, col::TagName, ""},
        {2, col::Current, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
}

TEST_F(GridPanel, RefreshEmitsNothingAndChangesNoRow)
{
    dataGridPanel& table = makePanel();
    sharedRow(1).LineStyle = Qt::DashLine;
    sharedRow(2).LineStyle = Qt::DotLine;
    sharedRow(2).Show = false;
    sharedRow(3).LineWidth = 4;
    sharedRow(3).Color = QStringLiteral("#abcdef");
    // A copy of every shared row before the refresh, to check that update_table writes nothing
    // back.
    const auto before = table_data_global.tableData;
    // The spies start after the rows are changed, so only signals from update_table are counted.
    TableSpies spies(table);
    table.update_table();
    EXPECT_EQ(spies.total(), 0);
    // Signals are not left blocked once the refresh returns.
    EXPECT_FALSE(table.signalsBlocked());
    EXPECT_EQ(styleCombo(1)->currentIndex(), 1);
    EXPECT_EQ(styleCombo(2)->currentIndex(), 2);
    EXPECT_FALSE(showBox(2)->isChecked());
    EXPECT_EQ(widthCombo(3)->currentText(), "4");
    // Row 3's style combo draws its pen in the row's Color.
    EXPECT_EQ(qobject_cast<LineStyleComboBox*>(styleCombo(3))->pen_color, QColor("#abcdef"));
    for (int row = 0; row < 16; ++row) {
        const TableDatum& now = sharedRow(row);
        const TableDatum& was = before[static_cast<std::size_t>(row)];
        EXPECT_EQ(now.Show, was.Show) << row;
        EXPECT_EQ(now.LineStyle, was.LineStyle) << row;
        EXPECT_EQ(now.LineWidth, was.LineWidth) << row;
        EXPECT_EQ(now.Color, was.Color) << row;
    }
}

// Settings read from a file may be outside what the editors offer; they are kept, not "fixed".
TEST_F(GridPanel, RefreshKeepsSettingsTheEditorsDoNotOffer)
{
    dataGridPanel& table = makePanel();
    // Row 5's editors first get valid choices; the shared row then gets a style, width and Color
    // they do not offer, while row 6 gets a plain colour.
    styleCombo(5)->setCurrentIndex(2);
    widthCombo(5)->setCurrentText("3");
    sharedRow(5).LineStyle = Qt::NoPen;
    sharedRow(5).LineWidth = 9;
    sharedRow(5).Color = QStringLiteral("red; background-image: url(x.png)");
    sharedRow(6).Color = QStringLiteral("#ff0000");
    // After the refresh the odd values stay in row 5 and its editors keep their earlier choices;
    // row 5's button gets no stylesheet, row 6's gets its colour.
    table.update_table();
    EXPECT_EQ(sharedRow(5).LineStyle, Qt::NoPen);
    EXPECT_EQ(sharedRow(5).LineWidth, 9);
    EXPECT_EQ(styleCombo(5)->currentIndex(), 2);
    EXPECT_EQ(widthCombo(5)->currentText(), "3");
    EXPECT_TRUE(colorButton(5)->styleSheet().isEmpty());
    EXPECT_EQ(colorButton(6)->styleSheet(), "background-color: #ff0000;");
}

TEST_F(GridPanel, SwappedRowsBringTheirStylesAlong)
{
    sharedRow(2).LineStyle = Qt::DashLine;
    sharedRow(3).LineStyle = Qt::DashDotDotLine;
    dataGridPanel& table = makePanel();
    // Swapping moves DashDotDotLine, index 4, to row 2 and DashLine, index 1, to row 3, in both
    // the combos and the shared rows.
    table.swap_rows(2, 3);
    EXPECT_EQ(styleCombo(2)->currentIndex(), 4);
    EXPECT_EQ(styleCombo(3)->currentIndex(), 1);
    EXPECT_EQ(sharedRow(2).LineStyle, Qt::DashDotDotLine);
    EXPECT_EQ(sharedRow(3).LineStyle, Qt::DashLine);
}

TEST_F(GridPanel, PickedColourRecoloursTheRowAndKeepsItsStyle)
{
    sharedRow(7).LineStyle = Qt::DashLine;
    dataGridPanel& table = makePanel();
    // Made after the panel, so construction emits nothing this spy counts.
    QSignalSpy lineStyle(&table, &dataGridPanel::lineStyleChangedSignal);
    ui_seam::Script script;
    // Queued answer for the colour dialog that the button click opens.
    script.answerColor(QColor(0x12, 0xAB, 0xEF));
    colorButton(7)->click();
    // No pending answers means the click consumed the queued colour.
    EXPECT_EQ(script.pendingAnswers(), 0);
    // The pick is stored as lowercase #rrggbb text: 0x12, 0xAB, 0xEF gives #12abef.
    EXPECT_EQ(sharedRow(7).Color, "#12abef");
    EXPECT_EQ(sharedRow(7).LineStyle, Qt::DashLine);
    EXPECT_EQ(styleCombo(7)->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<LineStyleComboBox*>(styleCombo(7))->pen_color, QColor("#12abef"));
    EXPECT_EQ(colorButton(7)->styleSheet(), "background-color: #12abef;");
    // One lineStyleChangedSignal, carrying row 7.
    ASSERT_EQ(lineStyle.count(), 1);
    EXPECT_EQ(lineStyle.at(0).at(0).toInt(), 7);

    script.answerColor(QColor());  // cancelled
    // The invalid colour stands for a cancelled dialog; the stored colour stays and nothing is
    // emitted.
    colorButton(7)->click();
    EXPECT_EQ(sharedRow(7).Color, "#12abef");
    EXPECT_EQ(lineStyle.count(), 1);
}

TEST_F(GridPanel, RowEditorsStoreAndAnnounce)
{
    dataGridPanel& table = makePanel();
    QSignalSpy lineStyle(&table, &dataGridPanel::lineStyleChangedSignal);

    // Each editor writes its own row's field at once.
    showBox(3)->setChecked(false);
    EXPECT_FALSE(sharedRow(3).Show);
    showBox(3)->setChecked(true);
    EXPECT_TRUE(sharedRow(3).Show);

    widthCombo(9)->setCurrentText("4");
    EXPECT_EQ(sharedRow(9).LineWidth, 4);

    // Index 2 maps to Qt::DotLine.
    styleCombo(12)->setCurrentIndex(2);
    EXPECT_EQ(sharedRow(12).LineStyle, Qt::DotLine);

    // Each change emits lineStyleChangedSignal with its row: twice for the checkbox, once each for
    // width and style.
    ASSERT_EQ(lineStyle.count(), 4);
    const int rows[] = {3, 3, 9, 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lineStyle.at(i).at(0).toInt(), rows[i]);
}

// Row widgets are bound to their table row, not to the tag that was there when they were made.
TEST_F(GridPanel, RowWidgetsStayWithTheirTableRowAfterASwap)
{
    // Tag 20 starts in row 2 and tag 50 in row 5.
    putTag(2, 20, QStringLiteral("A"));
    putTag(5, 50, QStringLiteral("B"));
    dataGridPanel& table = makePanel();
    table.swap_rows(2, 5);
    QSignalSpy lineStyle(&table, &dataGridPanel::lineStyleChangedSignal);
    // Row 5's checkbox now changes tag 20, which the swap moved into row 5; row 2 is left shown.
    showBox(5)->setChecked(false);
    EXPECT_FALSE(sharedRow(5).Show);
    EXPECT_EQ(sharedRow(5).DBID, 20);
    EXPECT_TRUE(sharedRow(2).Show);
    // Both 1 and 3 differ from the default width 2, so each call changes its combo and emits once;
    // takeLast reads that row's signal.
    for (int row = 0; row < 16; ++row) {
        widthCombo(row)->setCurrentText(row % 2 ? "1" : "3");
        EXPECT_EQ(lineStyle.takeLast().at(0).toInt(), row);
    }
}

TEST_F(GridPanel, SlotsIgnoreRowsOutsideTheTable)
{
    putTag(0, 1, QStringLiteral("A"));
    dataGridPanel& table = makePanel();
    const auto before = table_data_global.tableData;
    TableSpies spies(table);
    ui_seam::Script script;  // no answers: a colour dialog would fail the ask
    // Rows -1 and 16 lie just outside the 16 rows; PartiallyChecked on valid row 0 must also
    // change nothing, since Show stays true below.
    table.on_checkbox_state_changed(Qt::PartiallyChecked, 0);
    table.on_checkbox_state_changed(Qt::Checked, 16);
    table.open_color_dialog(-1);
    table.on_line_style_change(16);
    table.on_linewidth_combobox_changed(-1);
    // set_limits_from_row is tried with a bad first and a bad second argument.
    table.set_limits_from_row(16, 0);
    table.set_limits_from_row(0, -1);
    table.auto_scale_limits_range(16, 1, 1, 1);
    table.swap_rows(0, 16);
    table.move_row_up(16);
    table.move_row_down(-1);
    table.delete_row(16);
    // Row 99 is far outside the table.
    table.copy_item(99, 0);
    table.on_cell_changed(-1, col::UpperLimit);
    // None of these calls emits, changes row 0 or resizes the shared vector.
    EXPECT_EQ(spies.total(), 0);
    EXPECT_EQ(sharedRow(0).DBID, 1);
    EXPECT_TRUE(sharedRow(0).Show);
    EXPECT_EQ(table_data_global.tableData.size(), before.size());
}

TEST_F(GridPanel, SelectionReportsTheRow)
{
    dataGridPanel& table = makePanel();
    QSignalSpy selected(&table, &dataGridPanel::rowSelectedSignal);
    // selectRow reports row 3; clearing the selection reports -1.
    table.selectRow(3);
    table.clearSelection();
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
    EXPECT_EQ(selected.at(1).at(0).toInt(), -1);
}

TEST_F(GridPanel, LimitCellEdits)
{
    struct Case {
        const char* upper;
        const char* lower;
        bool stored;
        double upperValue, lowerValue;
        const char* printed;  // start of the standard-output line, "" for none
    };
    // Accepted: surrounding spaces, exponent form and underscore digit grouping. Rejected
    // silently: equal limits, nan and empty text. Text that is not a number is rejected with a
    // printed ValueError line naming the first bad value, upper before lower.
    const Case cases[] = {
        {"200", "100", true, 200.0, 100.0, ""},
        {" 2.5 ", "1", true, 2.5, 1.0, ""},
        {"1e3", "0", true, 1000.0, 0.0, ""},
        {"1_000", "-5", true, 1000.0, -5.0, ""},
        {"50", "50", false, 0, 0, ""},
        {"nan", "0", false, 0, 0, ""},
        {"", "0", false, 0, 0, ""},
        {"abc", "0", false, 0, 0, "ValueError: could not convert string to float: 'abc'\n"},
        {"abc", "xyz", false, 0, 0, "ValueError: could not convert string to float: 'abc'\n"},
        {"100", "zero", false, 0, 0, "ValueError: could not convert string to float: 'zero'\n"},
    };
    dataGridPanel& table = makePanel();
    for (const Case& c : cases) {
        // Each case starts from stored limits 10 and 5.
        sharedRow(4).UpperLimit = 10.0;
        sharedRow(4).LowerLimit = 5.0;
        // The placeholder makes each case's upper text below a change from what the cell holds;
        // the lower text is planted quietly for the edit handler to read back.
        setCellQuietly(4, col::UpperLimit, QStringLiteral("<before>"));
        setCellQuietly(4, col::LowerLimit, QString::fromLatin1(c.lower));
        // Spy and capture are made per case, so each case sees only its own signals and output.
        QSignalSpy yHiLO(&table, &dataGridPanel::yHiLOChangedSignal);
        StdoutCapture out;
        // An ordinary setText runs the cell-change logic, which reads both limit cells.
        table.item(4, col::UpperLimit)->setText(QString::fromLatin1(c.upper));
        EXPECT_EQ(out.text(), c.printed) << c.upper;
        EXPECT_EQ(cell(4, col::UpperLimit), QString::fromLatin1(c.upper)) << "kept as typed";
        // A stored edit writes both limits and emits yHiLOChangedSignal once, with row 4.
        if (c.stored) {
            EXPECT_EQ(sharedRow(4).UpperLimit, c.upperValue) << c.upper;
            EXPECT_EQ(sharedRow(4).LowerLimit, c.lowerValue) << c.lower;
            ASSERT_EQ(yHiLO.count(), 1) << c.upper;
            EXPECT_EQ(yHiLO.at(0).at(0).toInt(), 4);
        } else {
            // A rejected edit keeps both stored limits.
            EXPECT_EQ(sharedRow(4).UpperLimit, 10.0) << c.upper;
            EXPECT_EQ(sharedRow(4).LowerLimit, 5.0) << c.upper;
            EXPECT_EQ(yHiLO.count(), 0) << c.upper;
        }
    }
}

TEST_F(GridPanel, TheLowerCellIsReadTheSameWay)
{
    dataGridPanel& table = makePanel();
    QSignalSpy yHiLO(&table, &dataGridPanel::yHiLOChangedSignal);
    // The lower edit also reads the untouched upper cell, 100.0, which is stored again unchanged.
    table.item(0, col::LowerLimit)->setText(QStringLiteral("-20"));
    EXPECT_EQ(sharedRow(0).LowerLimit, -20.0);
    EXPECT_EQ(sharedRow(0).UpperLimit, 100.0);
    EXPECT_EQ(yHiLO.count(), 1);
}

TEST_F(GridPanel, OtherColumnsNeverReachTheLimitLogic)
{
    dataGridPanel& table = makePanel();
    // A bad upper text is planted quietly, so any other column's edit that reached the limit logic
    // would print an error and emit.
    setCellQuietly(1, col::UpperLimit, QStringLiteral("bad"));
    QSignalSpy yHiLO(&table, &dataGridPanel::yHiLOChangedSignal);
    StdoutCapture out;
    for (int column = 0; column < col::LowerLimit; ++column)
        table.item(1, column)->setText(QStringLiteral("x"));
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(yHiLO.count(), 0);
}

TEST_F(GridPanel, CursorValuesGoToRowsWithATag)
{
    putTag(0, 1, QStringLiteral("A"));
    putTag(1, 2, QStringLiteral("B"));
    // Row 1 spans 0 to 2000 and is hidden; hidden rows still get cursor text.
    sharedRow(1).UpperLimit = 2000.0;
    sharedRow(1).Show = false;
    putTag(2, 3, QStringLiteral("C"));
    sharedRow(2).UpperLimit = 0.0;
    // Row 2's reversed limits give a span of 1000.
    sharedRow(2).LowerLimit = 1000.0;  // reversed limits: the same span
    putTag(3, 4, QStringLiteral("D"));
    dataGridPanel& table = makePanel();
    // Sixteen values, one per row; rows without a tag must ignore theirs.
    QVector<double> values(16, 1.0);
    values[0] = 12.3456789;
    values[1] = 1234.5678;
    values[2] = 0.5;
    values[3] = kNaN;
    table.update_cursor_value(values);
    // Expected texts follow each row's limits: 12.3456789 with 0 to 100 shows 12.3457, 1234.5678
    // with 0 to 2000 shows 1234.57, 0.5 with a 1000 span shows 0.500, and NaN shows a dash.
    EXPECT_EQ(cell(0, col::Cursor), "12.3457");
    EXPECT_EQ(cell(1, col::Cursor), "1234.57");
    EXPECT_EQ(cell(2, col::Cursor), "0.500");
    EXPECT_EQ(cell(3, col::Cursor), "-");
    EXPECT_EQ(cell(4, col::Cursor), "");           // no tag: untouched
    EXPECT_TRUE(std::isnan(sharedRow(0).Cursor));  // shown, never stored

    // Vectors shorter or longer than 16 are ignored whole, so row 0 keeps its earlier text.
    for (const int length : {0, 15, 17}) {
        table.update_cursor_value(QVector<double>(length, 7.0));
        EXPECT_EQ(cell(0, col::Cursor), "12.3457") << length;
    }
}

TEST_F(GridPanel, CurrentValuesFollowTheRowsSpan)
{
    putTag(0, 1, QStringLiteral("A"));
    // With the default 0 to 100 span, -0.00001 shows as -0.0000.
    sharedRow(0).Current = -0.00001;
    putTag(1, 2, QStringLiteral("B"));
    sharedRow(1).UpperLimit = 10.0;
    // A 0 to 10 span shows 3.14159.
    sharedRow(1).Current = 3.14159265;
    putTag(2, 3, QStringLiteral("C"));
    sharedRow(2).UpperLimit = 1.0;
    // Equal limits give a zero span, and 2.0 shows as 2.000000; row 3's unset Current shows a
    // dash.
    sharedRow(2).LowerLimit = 1.0;
    sharedRow(2).Current = 2.0;
    putTag(3, 4, QStringLiteral("D"));
    dataGridPanel& table = makePanel();
    // Row 5 has no tag, so its cell keeps the quietly planted text although its Current is set.
    setCellQuietly(5, col::Current, QStringLiteral("kept"));
    sharedRow(5).Current = 9.0;  // no tag
    table.update_current_value();
    EXPECT_EQ(cell(0, col::Current), "-0.0000");
    EXPECT_EQ(cell(1, col::Current), "3.14159");
    EXPECT_EQ(cell(2, col::Current), "2.000000");
    EXPECT_EQ(cell(3, col::Current), "-");
    EXPECT_EQ(cell(5, col::Current), "kept");
}

}  // namespace
