/*
 * Checks the process-wide table, graph and connection state. reset_shared_state_for_tests puts
 * every global back to its defaults, so tests that read the globals call it first or after
 * dirtying them. A TableData records its display time when it is built. GraphData::get_data looks
 * up a database id in address to find a column index, then returns a view of that column of
 * data_array. Lookups return an empty view when the id is unknown or the matrix has no such
 * column.
 */
#include "shared/shared_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

TEST(SharedState, FreshTableHasSixteenDefaultRowsWithPaletteColours)
{
    // The globals are shared by every test in the program, so they are reset first.
    reset_shared_state_for_tests();
    const auto& rows = table_data_global.tableData;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(MAXLINE));
    EXPECT_EQ(rows[0].Color, "#1f77b4");
    EXPECT_EQ(rows[9].Color, "#17becf");
    // Row 10 repeats the colour of row 0: the palette has ten colours and cycles over the rows.
    EXPECT_EQ(rows[10].Color, "#1f77b4");
    EXPECT_EQ(rows[15].Color, "#8c564b");
    for (const auto& row : rows) {
        EXPECT_EQ(row.DBID, -1);
        EXPECT_TRUE(row.TagName.isEmpty());
        EXPECT_TRUE(row.Description.isEmpty());
        EXPECT_TRUE(std::isnan(row.Cursor));
        EXPECT_TRUE(std::isnan(row.Current));
        EXPECT_EQ(row.UpperLimit, 100.0);
        EXPECT_EQ(row.LowerLimit, 0.0);
        EXPECT_TRUE(row.Show);
        EXPECT_EQ(row.LineStyle, Qt::SolidLine);
        EXPECT_EQ(row.LineWidth, 2);
    }
    EXPECT_EQ(LINE_STYLES[0], Qt::SolidLine);
    EXPECT_EQ(LINE_STYLES[4], Qt::DashDotDotLine);
}

TEST(SharedState, TimeInfoStartsAtTheWholeSecondOfConstruction)
{
    // Construction is bracketed by whole-second clock reads. endtime must equal currenttime and
    // lie between them.
    const qint64 before = std::time(nullptr);
    TableData table;
    const qint64 after = std::time(nullptr);
    const auto& info = table.timeInfo;
    EXPECT_EQ(info.duration_sec, 300);
    EXPECT_EQ(info.running_mode, 1);
    EXPECT_EQ(info.fresh_rate, 1);
    ASSERT_TRUE(info.endtime && info.currenttime);
    EXPECT_EQ(*info.endtime, *info.currenttime);
    EXPECT_GE(*info.endtime, before);
    EXPECT_LE(*info.endtime, after);
}

TEST(SharedState, GetDataHandsOutTheColumnInPlace)
{
    GraphData data;
    // address maps database id 101 to column 0 and id 205 to column 1.
    data.address = {{101, 0}, {205, 1}};
    data.data_array = FloatMatrix(3, 2);
    for (std::size_t r = 0; r < 3; ++r) {
        data.data_array.at(r, 0) = static_cast<float>(r);
        data.data_array.at(r, 1) = static_cast<float>(10 + r);
    }
    const ColumnView col = data.get_data(205);
    ASSERT_EQ(col.size(), 3u);
    EXPECT_EQ(col[0], 10.0f);
    EXPECT_EQ(col[2], 12.0f);
    // Equal addresses prove the view points into the matrix.
    EXPECT_EQ(&col[0], &data.data_array.at(0, 1));  // a view, not a copy
    // An id missing from address gives an empty view.
    EXPECT_TRUE(data.get_data(7).empty());

    // A map published with the empty result pair: the index lies beyond the matrix.
    GraphData emptyPair;
    emptyPair.address = {{101, 0}};
    EXPECT_TRUE(emptyPair.get_data(101).empty());
    // Zero rows but the column exists: still an empty column.
    emptyPair.data_array = FloatMatrix(0, 1);
    EXPECT_TRUE(emptyPair.get_data(101).empty());
}

TEST(SharedState, ConnectionStateStartsEmptyAndResets)
{
    // Each global is dirtied, then the reset must bring every one back to its default.
    TSDBConn::tag_list.push_back({});
    TSDBConn::tsdb_cfg.host = "plant-db";
    TSDBConn::ini_path = "/x/config.ini";
    graph_data_global.sample_unit = "min";
    table_data_global.tableData[3].DBID = 42;
    reset_shared_state_for_tests();
    EXPECT_TRUE(TSDBConn::tag_list.empty());
    EXPECT_TRUE(TSDBConn::tsdb_cfg.host.isEmpty());
    EXPECT_EQ(TSDBConn::ini_path, "config.ini");
    EXPECT_EQ(TSDBConn::db_version, 4);
    EXPECT_EQ(graph_data_global.sample_unit, "sec");
    EXPECT_EQ(graph_data_global.fresh_time, 0.0);
    EXPECT_TRUE(graph_data_global.address.empty());
    EXPECT_EQ(table_data_global.tableData[3].DBID, -1);
}
