#pragma once

// The screen CSV file: the plotted window of every tag row that holds a tag, gaps filled.

#include "shared/shared_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

struct ScreenColumn {
    QString name;               // the row's TagName
    std::vector<float> values;  // an own copy of the row's series, gaps filled
};

struct ScreenTable {
    QStringList times;  // local "%Y-%m-%d %H:%M:%S" of each plotted time stamp
    std::vector<ScreenColumn> columns;
};

// The columns in row order, one per row with a tag, shown or hidden. Each series is a copy of
// the row's column in `graph` (empty when the tag has none yet), NaNs carried forward from the
// last value and 0.0 before the first. A name met again replaces that column's series in its
// first place. The shared matrix is not changed.
std::vector<ScreenColumn> screen_columns(const std::vector<TableDatum>& rows,
                                         const GraphData& graph);

// Everything the file needs, taken now; nullopt when there are no time stamps or no row holds a
// tag (nothing to write).
std::optional<ScreenTable> screen_table(const std::vector<TableDatum>& rows,
                                        const GraphData& graph);

// The whole file: UTF-8 byte-order mark, header "Timestamp" and the column names, then one line
// per index that the times and every column have, each value the shortest text of its 32-bit
// float; fields quoted as needed, every line ended by CR LF.
QByteArray screen_csv_bytes(const ScreenTable& table);

// "screen_export_YYYY_MM_DD_hh_mm_ss.csv" of the local time `now`.
QString screen_export_file_name(qint64 now);

// Replaces the file at `path` with `bytes` as a whole: where a temporary file can be made beside
// it, an existing file keeps its old content unless everything was written. A FIFO, device or
// folder at `path` is refused at once, also where the file would be written in place. Throws
// std::runtime_error (WholeFileError) naming the file and the reason when it cannot be written.
void write_screen_csv(const QString& path, const QByteArray& bytes);
