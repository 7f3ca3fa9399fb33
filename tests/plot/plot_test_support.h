#pragma once

// Shared data for the plot's tests: the shared records filled as the display-data timer and the
// tag table fill them, and a laid-out plot on a fake clock.

#include "plot/graph_widget.h"
#include "plot/plot_clock.h"
#include "shared/shared_state.h"

#include <QApplication>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <map>
#include <memory>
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

// 2023-11-15 07:13:20 in Tokyo.
constexpr qint64 T0 = 1700000000;
constexpr qint64 FAKE_NOW = T0 + 2000;

inline qint64 fakeNow() { return FAKE_NOW; }

// A GraphWidget of 800 x 400 on the fake clock, laid out so pixel mapping works without a
// screen; the shared records and the application's style sheet are reset around each test.
class PlotFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        previousClock_ = set_plot_clock(&fakeNow);
        plot = std::make_unique<GraphWidget>();
        plot->resize(800, 400);
        plot->replot();
    }
    void TearDown() override
    {
        plot.reset();
        qApp->setStyleSheet(QString());
        set_plot_clock(previousClock_);
        reset_shared_state_for_tests();
    }

    std::unique_ptr<GraphWidget> plot;

private:
    PlotClock previousClock_ = nullptr;
};

}  // namespace plottest
