#pragma once

#include "support/float_matrix.h"
#include "vontrel/conn_settings.h"
#include "vontrel/tag.h"

#include <QString>
#include <Qt>
#include <QtGlobal>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// Number of tag rows, plot curves and floating-window labels.
constexpr int MAXLINE = 16;

// Default line colours; row i takes entry i mod 10.
constexpr std::array<const char*, 10> LINE_COLORS = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Selectable pen styles; a list index (0..4) is not the pen-style value.
constexpr std::array<Qt::PenStyle, 5> LINE_STYLES = {
    Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};

// One tag row of the table, which is also one plot line.
struct TableDatum {
    int DBID = -1;  // -1: empty row
    QString TagName;
    QString Description;
    double Cursor = std::numeric_limits<double>::quiet_NaN();
    double Current = std::numeric_limits<double>::quiet_NaN();
    double UpperLimit = 100.0;
    double LowerLimit = 0.0;
    bool Show = true;
    QString Color;  // "#rrggbb"; null only on a row built by itself
    Qt::PenStyle LineStyle = Qt::SolidLine;
    int LineWidth = 2;
};

// The displayed time window and the viewing mode.
struct TimeInfo {
    qint64 duration_sec = 300;
    std::optional<qint64> endtime;      // -1: back to live, until the next live publication
    std::optional<qint64> currenttime;  // time of the newest live data
    int running_mode = 1;               // 1 runtime, 2 history
    int fresh_rate = 1;                 // refresh period in runtime mode, seconds
};

constexpr int RUNTIME_MODE = 1;
constexpr int HISTORY_MODE = 2;

// The tag table's model: always MAXLINE rows; rows change places only by exchange.
struct TableData {
    TableData();

    std::vector<TableDatum> tableData;
    TimeInfo timeInfo;
};

// The data of the plotted window.
struct GraphData {
    std::map<int, int> address;       // tag id -> column of data_array
    std::vector<qint64> time_array;   // ascending epoch seconds on a regular grid
    FloatMatrix data_array;           // one row per time stamp, one column per tag
    double fresh_time = 0.0;          // local clock time of the last publication
    QString sample_unit = QStringLiteral("sec");  // "sec", "min" or "hour"

    // The tag's column in place, or an empty view when the tag has none (or the matrix cannot
    // hold the mapped column). Valid until data_array is next assigned.
    ColumnView get_data(int key) const;
};

// Process-wide connection state, used through its static members only.
struct TSDBConn {
    TSDBConn() = delete;

    static int db_version;
    static std::vector<vontrel::TagInfo> tag_list;
    static vontrel::ConnSettings tsdb_cfg;
    static QString ini_path;
};

extern TableData table_data_global;
extern GraphData graph_data_global;

// Puts the shared records back to how a freshly loaded process has them (tests only).
void reset_shared_state_for_tests();
