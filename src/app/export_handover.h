#pragma once

// What the main window hands to the export tab when the plot asks for its visible tags.

#include "shared/shared_state.h"

#include <QtGlobal>

#include <vector>

struct ExportHandover {
    std::vector<int> tag_ids;  // rows with a tag whose curve is shown, in row order
    qint64 start_ts = 0;
    qint64 end_ts = 0;
};

// The range is the plotted one; without plotted data it is the time window of the table.
ExportHandover export_handover(const TableData& table, const GraphData& graph);
