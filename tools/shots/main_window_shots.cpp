// Renders the main window at its default size, offscreen, with sixteen tags and synthetic data,
// once in the light and once in the dark theme: the pictures the README shows.
//
//   main_window_shots OUTPUT_DIR   writes OUTPUT_DIR/main_window_light.png and
//                                  OUTPUT_DIR/main_window_dark.png

#include "acquisition/disp_data_timer.h"
#include "app/app_frame.h"
#include "app/viewer_tab_widget.h"
#include "app/window_texts.h"
#include "plot/graph_widget.h"
#include "shared/shared_state.h"
#include "table/data_grid_panel.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct DemoTag {
    const char* name;
    const char* description;
    double lower;
    double upper;
};

constexpr DemoTag kTags[MAXLINE] = {
    {"TI-101", "Reactor temperature", 0, 200},   {"TI-102", "Jacket temperature", 0, 200},
    {"PI-101", "Reactor pressure", 0, 10},       {"PI-102", "Outlet pressure", 0, 10},
    {"FI-101", "Feed flow", 0, 50},              {"FI-102", "Coolant flow", 0, 80},
    {"LI-201", "Buffer tank level", 0, 100},     {"LI-202", "Product tank level", 0, 100},
    {"TI-201", "Condenser inlet", 0, 120},       {"TI-202", "Condenser outlet", 0, 120},
    {"AI-501", "Stack O2 analyser", 0, 21},      {"AI-502", "Stack CO analyser", 0, 500},
    {"SI-301", "Agitator speed", 0, 300},        {"JI-301", "Agitator power", 0, 40},
    {"FI-301", "Steam flow", 0, 20},             {"TI-501", "Outside temperature", -20, 40},
};

constexpr qint64 kEnd = 1700000000;  // a fixed end, so every run draws the same curves

// A slow wave per tag, offset so the curves spread over the plot.
float sample(int tag, int second)
{
    const double phase = 0.7 * tag;
    const double wave = std::sin(second / (90.0 + 13.0 * tag) + phase) +
                        0.3 * std::sin(second / (17.0 + 3.0 * tag) + 2.0 * phase);
    return float(0.08 + 0.84 * (tag + 0.5) / MAXLINE + 0.04 * wave);
}

// Fills the viewer's first window, the period its time bar shows.
void fillSharedState()
{
    const int windowSeconds = int(table_data_global.timeInfo.duration_sec);
    GraphData& graph = graph_data_global;
    graph.time_array.clear();
    for (int s = 0; s < windowSeconds; ++s)
        graph.time_array.push_back(kEnd - windowSeconds + 1 + s);
    graph.data_array = FloatMatrix(graph.time_array.size(), MAXLINE);
    graph.address.clear();
    graph.sample_unit = QStringLiteral("sec");
    graph.fresh_time = double(kEnd);

    for (int i = 0; i < MAXLINE; ++i) {
        const DemoTag& t = kTags[i];
        TableDatum& row = table_data_global.tableData[std::size_t(i)];
        row.DBID = 201 + i;
        row.TagName = QString::fromLatin1(t.name);
        row.Description = QString::fromLatin1(t.description);
        row.LowerLimit = t.lower;
        row.UpperLimit = t.upper;
        graph.address[row.DBID] = i;
        for (int s = 0; s < windowSeconds; ++s)
            graph.data_array.at(std::size_t(s), std::size_t(i)) =
                float(t.lower + (t.upper - t.lower) * sample(i, s));
        row.Current = graph.data_array.at(graph.time_array.size() - 1, std::size_t(i));
    }
    table_data_global.timeInfo.currenttime = kEnd;
}

bool render(AppFrame& window, const QString& path)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    window.viewerTab_widget->graph_widget->replot();
    QApplication::processEvents();
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);  // the same time labels wherever it runs
    QApplication app(argc, argv);
    // The offscreen platform falls back to Qt's 12 pt; an X session without desktop font
    // settings, where the viewer usually runs, gets this one.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // No server: the window must show the data put in below and nothing fetched.
    TSDBConn::tsdb_cfg.host = QStringLiteral("/nonexistent/kv-shots");
    TSDBConn::tsdb_cfg.dbname = QStringLiteral("tsdb_demo");
    AppFrame window;
    ViewerTabWidget& viewer = *window.viewerTab_widget;
    viewer.disp_data_timer->timer->stop();
    fillSharedState();
    viewer.table_widget->update_table();
    window.show();
    emit viewer.disp_data_timer->graph_data_ready_signal();
    emit viewer.disp_data_timer->current_data_ready_signal();
    // As after a successful connection.
    window.status_left_label->setText(connection_status_text(true));

    GraphWidget& plot = *viewer.graph_widget;
    bool ok = render(window, out.filePath(QStringLiteral("main_window_light.png")));
    plot.set_dark_mode();
    ok = render(window, out.filePath(QStringLiteral("main_window_dark.png"))) && ok;
    viewer.disp_data_timer->cleanup();
    return ok ? 0 : 1;
}
