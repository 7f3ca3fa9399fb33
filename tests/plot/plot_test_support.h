#pragma once

// Shared data for the plot's tests: the shared records filled as the display-data timer and the
// tag table fill them.

#include "shared/shared_state.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <vector>

namespace plottest {

// Publishes `times` and one column per tag, as the display-data timer does.
inline void publish(const std::vector<qint64>& times,
                    const std::map<int, std::vector<float>>& columns,
                    const QString& unit = QStringLiteral("sec"))
{
    GraphData& g = graph_data_global;
    g.time_array = times;
    g.sample_unit = unit;
    g.address.clear();
    g.data_array = FloatMatrix(times.size(), columns.size());
    int col = 0;
    for (const auto& [tag, values] : columns) {
        g.address[tag] = col;
        for (std::size_t i = 0; i < times.size() && i < values.size(); ++i)
            g.data_array.at(i, col) = values[i];
        ++col;
    }
}

inline std::vector<qint64> stamps(qint64 first, int count, int step = 1)
{
    std::vector<qint64> t;
    for (int i = 0; i < count; ++i)
        t.push_back(first + qint64(i) * step);
    return t;
}

inline std::vector<float> constant(int count, float v) { return std::vector<float>(count, v); }

inline void setTag(int row, int dbid, double lower = 0.0, double upper = 100.0)
{
    TableDatum& r = table_data_global.tableData[row];
    r.DBID = dbid;
    r.LowerLimit = lower;
    r.UpperLimit = upper;
}

}  // namespace plottest
