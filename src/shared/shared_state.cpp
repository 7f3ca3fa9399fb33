/*
 * Defines the process-wide table and graph records and the static members of TSDBConn. Each new
 * TableData gets MAXLINE rows with cycled colours and the current time as both end time and
 * current time. Tests can put every one of these records back to its start-up value.
 */
#include "shared/shared_state.h"

#include <ctime>

TableData::TableData()
{
    tableData.reserve(MAXLINE);
    for (int i = 0; i < MAXLINE; ++i) {
        TableDatum row;
        // There are ten colours, so row 10 takes colour 0 again and row 15 takes colour 5.
        row.Color = QString::fromLatin1(LINE_COLORS[static_cast<std::size_t>(i) % LINE_COLORS.size()]);
        tableData.push_back(row);
    }
    // time() already drops the fraction of the second.
    const qint64 now = static_cast<qint64>(std::time(nullptr));
    timeInfo.endtime = now;
    timeInfo.currenttime = now;
}

ColumnView GraphData::get_data(int key) const
{
    const auto it = address.find(key);
    // A missing key, a negative column, or a column at or past data_array.cols() gives an empty
    // view, so the matrix is never read outside its columns.
    if (it == address.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= data_array.cols())
        return {};
    return columnOf(data_array, static_cast<std::size_t>(it->second));
}

int TSDBConn::db_version = 4;
std::vector<vontrel::TagInfo> TSDBConn::tag_list;
vontrel::ConnSettings TSDBConn::tsdb_cfg;
QString TSDBConn::ini_path = QStringLiteral("config.ini");

TableData table_data_global;
GraphData graph_data_global;

void reset_shared_state_for_tests()
{
    table_data_global = TableData();
    graph_data_global = GraphData();
    TSDBConn::db_version = 4;
    TSDBConn::tag_list.clear();
    TSDBConn::tsdb_cfg = vontrel::ConnSettings();
    TSDBConn::ini_path = QStringLiteral("config.ini");
}
