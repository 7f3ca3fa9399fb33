#include "app/export_handover.h"

ExportHandover export_handover(const TableData& table, const GraphData& graph)
{
    ExportHandover handover;
    for (const TableDatum& row : table.tableData)
        if (row.DBID >= 0 && row.Show)
            handover.tag_ids.push_back(row.DBID);
    if (!graph.time_array.empty()) {
        handover.start_ts = graph.time_array.front();
        handover.end_ts = graph.time_array.back();
    } else {
        // An end never set counts as the live marker, as everywhere else.
        handover.end_ts = table.timeInfo.endtime.value_or(-1);
        handover.start_ts = handover.end_ts - table.timeInfo.duration_sec;
    }
    return handover;
}
