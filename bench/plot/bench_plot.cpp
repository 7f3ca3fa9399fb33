// Draw cost of the trend plot against a bare QCustomPlot holding the same data, measured side by
// side in one run. Prints the figures and their ratios; never fails on a time.
//
//   bench_plot [--points N] [--repeat R]     (defaults: 43201 points, 7 repeats)

#include "plot/cursor_line.h"
#include "plot/graph_widget.h"
#include "shared/shared_state.h"
#include "support/text_format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int CURVES = MAXLINE;
constexpr int WIDTH = 1600;
constexpr int HEIGHT = 900;
constexpr qint64 T0 = 1700000000;
// Device pixels per pixel of the scaled screen in (f).
constexpr double SCALED_RATIO = 2.0;

struct Options {
    int points = 43201;  // the largest preset window at one sample a second
    int repeat = 7;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const auto value = textfmt::parseInteger(QString::fromLocal8Bit(argv[i + 1]));
        if (!value || *value < 2) {
            std::cerr << "bad value for " << key << "\n";
            std::exit(2);
        }
        if (key == "--points")
            o.points = static_cast<int>(*value);
        else if (key == "--repeat")
            o.repeat = static_cast<int>(*value);
        else {
            std::cerr << "unknown option " << key << "\n";
            std::exit(2);
        }
    }
    return o;
}

// Noisy process values: a slow wave per curve plus deterministic noise, within 0..100.
void fillSharedData(const Options& o)
{
    GraphData& g = graph_data_global;
    g.time_array.resize(o.points);
    for (int i = 0; i < o.points; ++i)
        g.time_array[i] = T0 + i;
    g.data_array = FloatMatrix(o.points, CURVES);
    g.address.clear();
    quint32 seed = 12345;
    for (int c = 0; c < CURVES; ++c) {
        g.address[100 + c] = c;
        for (int i = 0; i < o.points; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (seed >> 8) / double(1u << 24) * 20.0 - 10.0;
            g.data_array.at(i, c) =
                static_cast<float>(50.0 + 30.0 * std::sin(i / 900.0 + c) + noise);
        }
        table_data_global.tableData[c].DBID = 100 + c;
    }
}

double medianMs(int repeat, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

std::string fixed(double v, int decimals) { return textfmt::fixedText(v, decimals).toStdString(); }

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);
    fillSharedData(o);

    // (a) A bare QCustomPlot: the same points, width 1, adaptive sampling on (its default),
    // curves antialiased (its default, as ours).
    QCustomPlot bare;
    bare.resize(WIDTH, HEIGHT);
    for (int c = 0; c < CURVES; ++c) {
        QCPGraph* graph = bare.addGraph();
        graph->setPen(QPen(QColor(LINE_COLORS[c % LINE_COLORS.size()]), 1));
        QVector<double> keys(o.points), values(o.points);
        const ColumnView column = graph_data_global.get_data(100 + c);
        for (int i = 0; i < o.points; ++i) {
            keys[i] = static_cast<double>(graph_data_global.time_array[i]);
            values[i] = column[i];
        }
        graph->setData(keys, values, true);
    }
    bare.xAxis->setRange(double(T0), double(T0 + o.points - 1));
    bare.yAxis->setRange(0, 100);
    bare.show();
    QCoreApplication::processEvents();  // exposed, so that every repaint really paints
    bare.replot();
    const double a = medianMs(o.repeat, [&] { bare.replot(QCustomPlot::rpImmediateRefresh); });

    // (b) Ours at the rows' default width 2, solid.
    GraphWidget plot;
    plot.resize(WIDTH, HEIGHT);
    plot.show();
    QCoreApplication::processEvents();
    plot.on_graph_data_ready();
    plot.replot();
    const double b = medianMs(o.repeat, [&] { plot.replot(QCustomPlot::rpImmediateRefresh); });
    const double update = medianMs(o.repeat, [&] {
        plot.on_graph_data_ready();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    });

    // (c) Every row dashed, (e) every row dotted.
    const auto restyleRows = [&](Qt::PenStyle style) {
        for (int c = 0; c < CURVES; ++c) {
            table_data_global.tableData[c].LineStyle = style;
            plot.update_single_line_style(c);
        }
        plot.replot();
    };
    restyleRows(Qt::DashLine);
    const double dashed = medianMs(o.repeat, [&] { plot.replot(QCustomPlot::rpImmediateRefresh); });

    // (d) One cursor move: values, signal, date label, the cursor layer and the repaint.
    const QCPRange range = plot.xAxis->range();
    int step = 0;
    const double move = medianMs(o.repeat, [&] {
        ++step;
        plot.v_line->setValue(range.lower + range.size() * (step % 10 + 1) / 12.0);
        plot.repaint();
    });

    restyleRows(Qt::DotLine);
    const double dotted = medianMs(o.repeat, [&] { plot.replot(QCustomPlot::rpImmediateRefresh); });

    // (f) The rows' default solid width 2 on a screen scaled to 200 %: the plot's buffers hold
    // four device pixels per pixel, as the widget's own ratio would make them.
    restyleRows(Qt::SolidLine);
    plot.setBufferDevicePixelRatio(SCALED_RATIO);
    plot.replot();
    const double scaled = medianMs(o.repeat, [&] { plot.replot(QCustomPlot::rpImmediateRefresh); });

    std::cout << "plot benchmark: " << CURVES << " curves x " << o.points << " noisy points, "
              << WIDTH << "x" << HEIGHT << " offscreen, median of " << o.repeat << "\n"
              << "(a) bare QCustomPlot, width 1, adaptive sampling : " << fixed(a, 1) << " ms\n"
              << "(b) GraphWidget replot, width 2 solid            : " << fixed(b, 1) << " ms\n"
              << "    (data in and replot, on_graph_data_ready     : " << fixed(update, 1)
              << " ms)\n"
              << "(c) GraphWidget replot, every row dashed         : " << fixed(dashed, 1)
              << " ms\n"
              << "(d) one cursor move                              : " << fixed(move, 2) << " ms\n"
              << "(e) GraphWidget replot, every row dotted         : " << fixed(dotted, 1)
              << " ms\n"
              << "(f) GraphWidget replot, width 2 solid, ratio " << fixed(SCALED_RATIO, 0)
              << "   : " << fixed(scaled, 1) << " ms\n"
              << "b/a = " << fixed(b / a, 2) << " (target <= 1.3)\n"
              << "c/b = " << fixed(dashed / b, 2) << " (target <= 2)\n"
              << "d/b = " << fixed(move / b, 3) << " (target <= 0.1)\n"
              << "e/b = " << fixed(dotted / b, 2) << " (target <= 2)\n"
              << "f/b = " << fixed(scaled / b, 2) << " (target <= 2.5)\n";
    return 0;
}
