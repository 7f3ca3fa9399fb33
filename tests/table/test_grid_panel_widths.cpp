/*
 * Checks how the panel sizes its columns once shown: fixed columns are raised to their minimum
 * widths, and whatever the viewport leaves over is split between the tag-name and description
 * columns. Each test shows a panel whose columns all start at 100 px, sets the viewport to an
 * exact width and reads the widths once pending events have run. The fixed minimums add up to 1140
 * px (three at 100, two at 160, four at 130), so a viewport of 1140 + n leaves n px to share. A
 * drag on a flexible column holds until the two flexible columns fit into the space left again.
 */
#include "table_test_support.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace {

constexpr int kHeight = 900;  // tall enough for all rows: no vertical scroll bar

class GridPanelWidths : public PanelTest {
protected:
    // Shows the table with the header's default section size of 100 px and runs the first pass.
    dataGridPanel& shownPanel(int width)
    {
        dataGridPanel& table = makePanel();
        // Before the first show the panel is still waiting for its first width pass, and no user
        // resize has been seen.
        EXPECT_TRUE(table._is_distributing);
        EXPECT_FALSE(table._user_resized_flex);
        // Every column, the flexible ones included, starts at 100 px, so a first show too narrow
        // to share leaves those two at 100.
        table.horizontalHeader()->setDefaultSectionSize(100);
        for (int column = 0; column < table.columnCount(); ++column)
            table.setColumnWidth(column, 100);
        table.resize(width, kHeight);
        table.show();
        settle();
        return table;
    }

    // Resizes the table so that its viewport is exactly `viewportWidth` wide, and lets the
    // width pass run.
    void setViewportWidth(int viewportWidth)
    {
        // The gap between widget and viewport stays the same across resizes because kHeight keeps
        // the vertical scroll bar away, so adding it lands the viewport on the exact width asked
        // for.
        const int frame = panel->width() - panel->viewport()->width();
        panel->resize(viewportWidth + frame, kHeight);
        settle();
        ASSERT_EQ(panel->viewport()->width(), viewportWidth);
    }

    // Three rounds of event processing, so that events posted while earlier ones were being
    // handled are also handled before widths are read.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    int width(int column) const { return panel->columnWidth(column); }

    // What the user does when dragging a column border.
    void dragFlexColumn(int column, int newWidth)
    {
        panel->horizontalHeader()->resizeSection(column, newWidth);
    }
};

TEST_F(GridPanelWidths, FirstPassRaisesFixedColumnsAndSharesTheRest)
{
    shownPanel(1600);
    // 1441 - 1140 leaves 301 px: 150 go to the tag name and the odd pixel to the description.
    setViewportWidth(1441);
    EXPECT_FALSE(panel->_is_distributing);
    EXPECT_FALSE(panel->_user_resized_flex);
    struct Case {
        int column, width;
    };
    const Case cases[] = {
        {col::DBID, 100},       {col::Show, 100},        {col::Color, 100},
        {col::Cursor, 160},     {col::Current, 160},     {col::UpperLimit, 130},
        {col::LowerLimit, 130}, {col::LineStyle, 130},   {col::LineWidth, 130},
        {col::TagName, 150},    {col::Description, 151},
    };
    for (const Case& c : cases)
        EXPECT_EQ(width(c.column), c.width) << c.column;
}

TEST_F(GridPanelWidths, SharingNeedsMoreThanAHundredPixels)
{
    shownPanel(1600);
    setViewportWidth(1440);  // 300 left: 150 and 150
    EXPECT_EQ(width(col::TagName), 150);
    EXPECT_EQ(width(col::Description), 150);
    setViewportWidth(1241);  // 101 left
    EXPECT_EQ(width(col::TagName), 50);
    EXPECT_EQ(width(col::Description), 51);
    setViewportWidth(1240);  // 100 left: unchanged
    EXPECT_EQ(width(col::TagName), 50);
    EXPECT_EQ(width(col::Description), 51);
    EXPECT_FALSE(panel->_is_distributing);
}

TEST_F(GridPanelWidths, NarrowFirstShowStillGivesTheMinimums)
{
    // At 600 px the fixed columns still reach their minimums and leave nothing to share, so the
    // flexible ones keep the 100 px they started with.
    dataGridPanel& table = shownPanel(600);
    EXPECT_EQ(width(col::Cursor), 160);
    EXPECT_EQ(width(col::LineWidth), 130);
    EXPECT_EQ(width(col::TagName), 100);
    EXPECT_EQ(width(col::Description), 100);
    EXPECT_FALSE(table._is_distributing);
    EXPECT_FALSE(table._user_resized_flex);
}

TEST_F(GridPanelWidths, WideManualColumnSurvivesUntilItFits)
{
    shownPanel(1600);
    setViewportWidth(1440);
    dragFlexColumn(col::TagName, 500);
    EXPECT_TRUE(panel->_user_resized_flex);

    setViewportWidth(1500);  // 360 left, the two hold 650
    EXPECT_EQ(width(col::TagName), 500);
    EXPECT_EQ(width(col::Description), 150);
    EXPECT_TRUE(panel->_user_resized_flex);

    setViewportWidth(1790);  // 650 left: they fit, so the space is shared again
    // 650 split evenly is 325 each, and the manual flag is cleared.
    EXPECT_EQ(width(col::TagName), 325);
    EXPECT_EQ(width(col::Description), 325);
    EXPECT_FALSE(panel->_user_resized_flex);
}

TEST_F(GridPanelWidths, NarrowedManualColumnIsSharedAgain)
{
    shownPanel(1600);
    setViewportWidth(1440);
    // Now 150 + 20 = 170 sit in the two flexible columns, less than what is on offer, so the next
    // pass shares again: 1442 - 1140 = 302, 151 each.
    dragFlexColumn(col::Description, 20);
    EXPECT_TRUE(panel->_user_resized_flex);
    setViewportWidth(1442);
    EXPECT_EQ(width(col::TagName), 151);
    EXPECT_EQ(width(col::Description), 151);
    EXPECT_FALSE(panel->_user_resized_flex);
}

TEST_F(GridPanelWidths, OnlyTheFlexibleColumnsCountAsUserResizes)
{
    shownPanel(1600);
    // A fixed column set wider than its minimum by code does not count as a user resize.
    panel->setColumnWidth(col::Cursor, 170);
    EXPECT_FALSE(panel->_user_resized_flex);
    EXPECT_EQ(panel->horizontalHeader()->sectionResizeMode(col::Cursor), QHeaderView::Fixed);
    EXPECT_EQ(panel->horizontalHeader()->sectionResizeMode(col::TagName), QHeaderView::Interactive);
    EXPECT_EQ(panel->horizontalHeader()->sectionResizeMode(col::Description),
              QHeaderView::Interactive);
    // A fixed column wider than its minimum keeps its width in the next pass.
    setViewportWidth(1500);
    EXPECT_EQ(width(col::Cursor), 170);
    // With Cursor at 170 the fixed total is 1150, so the two flexible columns get 1500 - 1150 =
    // 350 between them.
    EXPECT_EQ(width(col::TagName) + width(col::Description), 1500 - 1150);
}

}  // namespace
