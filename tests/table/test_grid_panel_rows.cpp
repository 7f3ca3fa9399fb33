/*
 * Tests row operations of the panel: moving and deleting rows, copying cells, copying limits
 * between rows, and auto-scaling limits from graph data. SignalLog records the panel's signals as
 * strings in arrival order, so a test can compare whole sequences. fillRow writes a complete row
 * into the shared table data before makePanel builds the panel from it. GridPanelAutoScale puts
 * one tag's samples into graph column 0 before auto_scale_limits_range reads them.
 */
#include "table_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

#include <cmath>
#include <vector>

namespace {

using GridPanelRows = PanelTest;

// The order in which the table's signals arrive, as "tag", "clear", "y:<row>", "style:<row>",
// "select:<row>".
struct SignalLog {
    explicit SignalLog(dataGridPanel& table)
    {
        // The lambdas capture this with no context object, so the log must stay alive while the
        // table can still emit.
        QObject::connect(&table, &dataGridPanel::tagChangedSignal,
                         [this] { events.push_back("tag"); });
        QObject::connect(&table, &dataGridPanel::clearPlotSignal,
                         [this] { events.push_back("clear"); });
        QObject::connect(&table, &dataGridPanel::yHiLOChangedSignal,
                         [this](int row) { events.push_back("y:" + std::to_string(row)); });
        QObject::connect(&table, &dataGridPanel::lineStyleChangedSignal,
                         [this](int row) { events.push_back("style:" + std::to_string(row)); });
        QObject::connect(&table, &dataGridPanel::rowSelectedSignal,
                         [this](int row) { events.push_back("select:" + std::to_string(row)); });
    }
    std::vector<std::string> events;
};

void fillRow(int row, int id, const char* name, Qt::PenStyle style, int width, bool show)
{
    putTag(row, id, QString::fromLatin1(name), QStringLiteral("desc ") + name);
    TableDatum& d = sharedRow(row);
    d.LineStyle = style;
    d.LineWidth = width;
    d.Show = show;
    // Limits and current value follow the row; row 3, for example, gets 40, -3 and 3.5.
    d.UpperLimit = 10.0 * (row + 1);
    d.LowerLimit = -row;
    d.Current = row + 0.5;
}

TEST_F(GridPanelRows, MovesAtTheEndsDoNothing)
{
    fillRow(0, 10, "A", Qt::DashLine, 3, true);
    fillRow(15, 15, "Z", Qt::DotLine, 1, true);
    dataGridPanel& table = makePanel();
    table.selectRow(0);
    SignalLog log(table);
    // Row 0 cannot move up and row 15 cannot move down, so nothing changes, nothing is announced
    // and the selection stays.
    table.move_row_up(0);
    table.move_row_down(15);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(sharedRow(0).DBID, 10);
    EXPECT_EQ(sharedRow(15).DBID, 15);
    EXPECT_EQ(table.selectedItems().first()->row(), 0);
}

TEST_F(GridPanelRows, MoveCarriesTheWholeRowAndTheSelection)
{
    fillRow(3, 30, "C", Qt::DashDotLine, 4, false);
    sharedRow(3).Color = QStringLiteral("#010203");
    dataGridPanel& table = makePanel();
    SignalLog log(table);
    table.move_row_down(3);
    const TableDatum& moved = sharedRow(4);
    EXPECT_EQ(moved.DBID, 30);
    EXPECT_EQ(moved.TagName, "C");
    EXPECT_EQ(moved.Color, "#010203");
    EXPECT_EQ(moved.LineStyle, Qt::DashDotLine);
    EXPECT_EQ(moved.LineWidth, 4);
    EXPECT_FALSE(moved.Show);
    EXPECT_EQ(moved.UpperLimit, 40.0);
    // The empty row that was below takes the old place with all of its own settings.
    EXPECT_EQ(sharedRow(3).DBID, -1);
    // The empty row below swaps into place 3 with its own colour, the one for index 4.
    EXPECT_EQ(sharedRow(3).Color, LINE_COLORS[4]);
    EXPECT_EQ(cell(4, col::TagName), "C");
    EXPECT_EQ(cell(4, col::UpperLimit), "40.0");
    EXPECT_EQ(cell(3, col::TagName), "");
    EXPECT_FALSE(showBox(4)->isChecked());
    EXPECT_EQ(widthCombo(4)->currentText(), "4");
    // A move announces one tag change, then selects the row's new position.
    EXPECT_EQ(log.events, (std::vector<std::string>{"tag", "select:4"}));

    table.move_row_up(4);
    EXPECT_EQ(sharedRow(3).DBID, 30);
    EXPECT_EQ(log.events.back(), "select:3");
}

TEST_F(GridPanelRows, DeletingTheLastTagClearsThePlot)
{
    fillRow(6, 60, "F", Qt::DotLine, 5, false);
    sharedRow(6).Color = QStringLiteral("#aabbcc");
    sharedRow(6).Cursor = 3.0;
    dataGridPanel& table = makePanel();
    SignalLog log(table);
    table.delete_row(6);
    // With no tag left, the delete clears the plot after announcing the change.
    EXPECT_EQ(log.events, (std::vector<std::string>{"tag", "clear"}));
    const TableDatum& d = sharedRow(6);
    EXPECT_EQ(d.DBID, -1);
    EXPECT_TRUE(d.TagName.isEmpty());
    // Cursor and current value become NaN and Show turns on, while colour, style and width stay;
    // the limits return to 100 and 0.
    EXPECT_TRUE(std::isnan(d.Cursor));
    EXPECT_TRUE(std::isnan(d.Current));
    EXPECT_TRUE(d.Show);
    EXPECT_EQ(d.Color, "#aabbcc");
    EXPECT_EQ(d.LineStyle, Qt::DotLine);
    EXPECT_EQ(d.LineWidth, 5);
    EXPECT_EQ(cell(6, col::DBID), "");
    EXPECT_EQ(cell(6, col::UpperLimit), "100.0");
    EXPECT_EQ(cell(6, col::LowerLimit), "0.0");
    EXPECT_EQ(cell(6, col::Cursor), "");
    EXPECT_EQ(cell(6, col::Current), "-");
    EXPECT_TRUE(showBox(6)->isChecked());
}

TEST_F(GridPanelRows, DeleteLeavingATagOnlyAnnouncesTheChange)
{
    fillRow(1, 11, "A", Qt::SolidLine, 2, true);
    fillRow(2, 12, "B", Qt::SolidLine, 2, true);
    dataGridPanel& table = makePanel();
    SignalLog log(table);
    table.delete_row(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"tag"}));
    // Deleting an already empty row still announces a tag change.
    table.delete_row(9);  // already empty
    EXPECT_EQ(log.events, (std::vector<std::string>{"tag", "tag"}));
    EXPECT_EQ(sharedRow(2).DBID, 12);
}

TEST_F(GridPanelRows, CopyTakesTheShownTextOfItemCellsOnly)
{
    fillRow(0, 10, "A", Qt::SolidLine, 2, true);
    dataGridPanel& table = makePanel();
    QClipboard* clipboard = QApplication::clipboard();
    table.copy_item(0, col::UpperLimit);
    EXPECT_EQ(clipboard->text(), "10.0");
    table.copy_item(0, col::TagName);
    EXPECT_EQ(clipboard->text(), "A");
    // Widget columns have no shown text to copy, so the clipboard keeps "A".
    for (int column = col::Show; column <= col::LineWidth; ++column) {
        table.copy_item(0, column);
        EXPECT_EQ(clipboard->text(), "A") << column;
    }
}

TEST_F(GridPanelRows, LimitCopyFromADefaultRow)
{
    fillRow(2, 20, "B", Qt::SolidLine, 2, true);
    fillRow(5, 50, "E", Qt::SolidLine, 2, true);
    sharedRow(5).UpperLimit = 100.0;
    sharedRow(5).LowerLimit = 0.0;
    dataGridPanel& table = makePanel();
    // Empty rows are skipped, and -1 means no tagged row in that direction.
    EXPECT_EQ(table.get_prev_valid_row(5), 2);
    EXPECT_EQ(table.get_next_valid_row(2), 5);
    EXPECT_EQ(table.get_prev_valid_row(0), -1);
    EXPECT_EQ(table.get_next_valid_row(15), -1);

    SignalLog log(table);
    table.set_limits_from_row(2, 5);
    EXPECT_EQ(cell(2, col::UpperLimit), "100.0000");
    EXPECT_EQ(cell(2, col::LowerLimit), "0.0000");
    EXPECT_EQ(sharedRow(2).UpperLimit, 100.0);
    EXPECT_EQ(sharedRow(2).LowerLimit, 0.0);
    // Each changed cell re-reads the pair, then the copy itself announces the row.
    EXPECT_EQ(log.events, (std::vector<std::string>{"y:2", "y:2", "y:2"}));
}

TEST_F(GridPanelRows, CopiedLimitsEndRoundedToTheirCellTexts)
{
    fillRow(1, 1, "A", Qt::SolidLine, 2, true);
    fillRow(3, 3, "C", Qt::SolidLine, 2, true);
    sharedRow(3).UpperLimit = 12.345678;
    sharedRow(3).LowerLimit = 1.00001;
    dataGridPanel& table = makePanel();
    SignalLog log(table);
    table.set_limits_from_row(1, 3);
    // The cell texts "12.3457" and "1.0000" are read back, so the stored limits become the rounded
    // values.
    EXPECT_EQ(sharedRow(1).UpperLimit, 12.3457);
    EXPECT_EQ(sharedRow(1).LowerLimit, 1.0);
    EXPECT_EQ(log.events.back(), "y:1");

    // Texts that do not change raise no cell notification: the exact values stay, one signal.
    log.events.clear();
    table.set_limits_from_row(1, 3);
    // The second copy writes the exact values, and since the texts do not change, nothing rounds
    // them again.
    EXPECT_EQ(sharedRow(1).UpperLimit, 12.345678);
    EXPECT_EQ(sharedRow(1).LowerLimit, 1.00001);
    EXPECT_EQ(log.events, (std::vector<std::string>{"y:1"}));
}

class GridPanelAutoScale : public PanelTest {
protected:
    // Tag `id` in graph column 0 with these samples.
    void setGraph(int id, const std::vector<float>& samples)
    {
        graph_data_global.address = {{id, 0}};
        // One column with one row per sample; the times are consecutive seconds from a fixed base.
        graph_data_global.data_array = FloatMatrix(samples.size(), 1);
        graph_data_global.time_array.clear();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            graph_data_global.data_array.at(i, 0) = samples[i];
            graph_data_global.time_array.push_back(1700000000 + static_cast<qint64>(i));
        }
    }
};

TEST_F(GridPanelAutoScale, FitsTheDataIntoTheBand)
{
    putTag(4, 77, QStringLiteral("L"));
    std::vector<float> zeroToTen;
    for (int i = 0; i <= 10; ++i)
        zeroToTen.push_back(static_cast<float>(i));
    setGraph(77, zeroToTen);
    dataGridPanel& table = makePanel();
    SignalLog log(table);
    table.auto_scale_limits_range(4, 4, 4, 4);
    // Samples 0 to 10 in band (4, 4, 4, 4) give the limits 42 and -2, shown with four decimals.
    EXPECT_EQ(sharedRow(4).UpperLimit, 42.0);
    EXPECT_EQ(sharedRow(4).LowerLimit, -2.0);
    EXPECT_EQ(cell(4, col::UpperLimit), "42.0000");
    EXPECT_EQ(cell(4, col::LowerLimit), "-2.0000");
    EXPECT_EQ(log.events.back(), "y:4");
}

TEST_F(GridPanelAutoScale, LeavesRowsWithoutEnoughDataAlone)
{
    putTag(4, 77, QStringLiteral("L"));
    dataGridPanel& table = makePanel();
    SignalLog log(table);
    setGraph(77, {1.f, 2.f, 3.f, 4.f});
    // Four samples leave the row alone, as do five samples under another tag and a call on empty
    // row 5.
    table.auto_scale_limits_range(4, 1, 1, 1);
    setGraph(78, {1.f, 2.f, 3.f, 4.f, 5.f});  // another tag's data
    table.auto_scale_limits_range(4, 1, 1, 1);
    table.auto_scale_limits_range(5, 1, 1, 1);  // empty row
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(sharedRow(4).UpperLimit, 100.0);
    EXPECT_EQ(cell(4, col::UpperLimit), "100.0");
}

}  // namespace
