/*
 * Turns the tag rows and the graph data into a CSV export: screen_columns gathers one filled
 * series per tag name, screen_table adds the formatted time stamps, screen_csv_bytes renders both
 * as text bytes, and write_screen_csv stores them.
 */
#include "plot/screen_csv.h"

#include "plot/plot_constants.h"
#include "shared/series_load.h"
#include "support/text_format.h"
#include "support/whole_file.h"

#include <algorithm>
#include <stdexcept>
#include <string>

std::vector<ScreenColumn> screen_columns(const std::vector<TableDatum>& rows,
                                         const GraphData& graph)
{
    std::vector<ScreenColumn> columns;
    for (const TableDatum& row : rows) {
        // A negative DBID marks a row without a tag; it gets no column.
        if (row.DBID < 0)
            continue;
        std::vector<float> series = graph.get_data(row.DBID).toVector();
        // An empty series is left as it is, so its column still appears with no values.
        if (!series.empty())
            nan_forward_fill_1d_inplace(series, plot_const::SCREEN_CSV_LEADING_FILL);
        // Linear search by name: rows A, B, A give columns A, B, with A holding the later row's
        // series.
        auto same = std::find_if(columns.begin(), columns.end(),
                                 [&](const ScreenColumn& c) { return c.name == row.TagName; });
        if (same != columns.end())
            same->values = std::move(series);
        else
            columns.push_back({row.TagName, std::move(series)});
    }
    return columns;
}

std::optional<ScreenTable> screen_table(const std::vector<TableDatum>& rows,
                                        const GraphData& graph)
{
    ScreenTable table;
    table.columns = screen_columns(rows, graph);
    if (graph.time_array.empty() || table.columns.empty())
        return std::nullopt;
    table.times.reserve(static_cast<int>(graph.time_array.size()));
    for (qint64 t : graph.time_array)
        table.times << textfmt::localDateTimeText(t, plot_const::SCREEN_CSV_TIME_FORMAT);
    return table;
}

QByteArray screen_csv_bytes(const ScreenTable& table)
{
    std::size_t lines = static_cast<std::size_t>(table.times.size());
    QStringList fields{QStringLiteral("Timestamp")};
    for (const ScreenColumn& column : table.columns) {
        fields << column.name;
        // The line count is the shortest of the times and all columns, so no index runs past a
        // series: 5 times with columns of 5 and 3 values give 3 lines, and an empty column leaves
        // only the header.
        lines = std::min(lines, column.values.size());
    }
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += textfmt::csvRow(fields).toUtf8();
    for (std::size_t i = 0; i < lines; ++i) {
        fields.clear();
        fields << table.times[static_cast<int>(i)];
        for (const ScreenColumn& column : table.columns)
            fields << textfmt::float32Text(column.values[i]);
        bytes += textfmt::csvRow(fields).toUtf8();
    }
    return bytes;
}

QString screen_export_file_name(qint64 now)
{
    return textfmt::localDateTimeText(now, plot_const::SCREEN_CSV_NAME_FORMAT);
}

void write_screen_csv(const QString& path, const QByteArray& bytes)
{
    // Where no temporary file can be made beside it, the file is written in place instead.
    WholeFileOptions options;
    options.directWriteFallback = true;
    write_whole_file(path, bytes, "screen CSV file", options);
}
