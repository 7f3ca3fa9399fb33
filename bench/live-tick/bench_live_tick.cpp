// What one runtime tick costs the GUI thread, against a full reload of the same window.
//
// For 16 tags and a 12-hour window of raw seconds (43 201 rows) it measures, in one run:
//   full reload: the read of the whole window (the task on the pool thread) plus its GUI-thread
//                part (dispatch, store and publication);
//   runtime tick: the GUI-thread part of a tick whose window moved by one second: the decision,
//                 the dispatch, and the handling of the queued result (right merge and
//                 publication). Its small read of the newest rows runs on the pool thread and is
//                 shown beside it, not counted.
// Both go through the timer's own dispatch, pool task and queued result.
// and prints tick / reload as a ratio (target below 0.05). Nothing here fails on a time.
//
// Usage: bench_live_tick [--smoke] [--state FILE] [--reps N]
//   --smoke       16 tags x 10 min, few repetitions: checks that the benchmark works
//   --state FILE  use the running sandbox server FILE describes (scripts/pg_sandbox.sh state);
//                 without it the benchmark starts and stops a server of its own
//   --reps N      runtime ticks to measure (default 30)

#include "acquisition/acquisition_constants.h"
#include "acquisition/disp_data_timer.h"
#include "acquisition/refresh_plan.h"
#include "bench_database.h"
#include "bench_options.h"
#include "shared/shared_state.h"
#include "support/text_format.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kTags = 16;
constexpr qint64 kWindowEnd = 1699999200;

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string ms(double v) { return textfmt::fixedText(v, 2).toStdString() + " ms"; }

struct Options {
    bool smoke = false;
    std::string stateFile;
    int ticks = 30;
};

Options parse(int argc, char** argv)
{
    const bench::CommonOptions common = bench::parseCommonOptions(argc, argv, "bench_live_tick");
    Options o{common.smoke, common.stateFile, common.reps.value_or(30)};
    if (o.smoke)
        o.ticks = std::min(o.ticks, 5);
    return o;
}

int run(const Options& o)
{
    const qint64 duration = o.smoke ? 600 : 43200;
    const int reloads = o.smoke ? 2 : 3;
    const qint64 start0 = kWindowEnd - duration;

    const bench::Sandbox sandbox(o.stateFile, "bench_live_tick");
    const bench::BenchDb db(sandbox, "bench_live_tick");
    std::cout << "loading " << kTags << " tags x " << (duration + o.ticks + 120)
              << " s of raw samples..." << std::endl;
    db.exec("INSERT INTO public.tsdata (time_stamp, tag_id, value, value_quality) "
            "SELECT to_timestamp(s), t, sin(s / 600.0) * t, 192 FROM generate_series(" +
            std::to_string(start0 - 60) + "::bigint, " +
            std::to_string(kWindowEnd + o.ticks + 60) + ") AS s, generate_series(1, " +
            std::to_string(kTags) + ") AS t");
    db.exec("ANALYZE public.tsdata");

    TSDBConn::tsdb_cfg = db.settings(false);
    for (int i = 0; i < MAXLINE; ++i)
        table_data_global.tableData[i].DBID = i < kTags ? i + 1 : -1;
    TimeInfo& info = table_data_global.timeInfo;
    info.running_mode = RUNTIME_MODE;  // publications move the window end as in live display
    info.duration_sec = duration;

    DispDataTimer timer;
    timer.change_reader();
    timer.end_timestamp = -1;  // live: a full reload shows current values, as a tick does
    // One query through the timer's own path: dispatch (GUI thread), the task on the pool
    // thread, then the queued result handled on this thread. Returns the two GUI-thread parts
    // and the wait for the pool between them.
    struct Costs {
        double dispatch = 0, pool = 0, result = 0;
    };
    const auto refresh = [&timer](const QString& strategy, qint64 start, qint64 end) {
        Costs c;
        const double t0 = nowMs();
        timer._handle_reload_type(strategy, start, end);
        const double t1 = nowMs();
        timer.thread_pool.waitForDone();
        const double t2 = nowMs();
        while (timer.query_in_flight())
            QCoreApplication::processEvents();
        const double t3 = nowMs();
        c.dispatch = t1 - t0;
        c.pool = t2 - t1;
        c.result = t3 - t2;
        return c;
    };
    refresh(acquisition::kReloadAll, kWindowEnd - 60, kWindowEnd);  // warm-up

    std::vector<double> reloadQuery, reloadGui;
    for (int r = 0; r < reloads; ++r) {
        const Costs c = refresh(acquisition::kReloadAll, start0, kWindowEnd);
        reloadQuery.push_back(c.pool);
        reloadGui.push_back(c.dispatch + c.result);
    }
    const std::size_t rows = graph_data_global.time_array.size();

    std::vector<double> tickQuery, tickDecision, tickMerge, tickGui, serverTime;
    for (int k = 1; k <= o.ticks; ++k) {
        const qint64 start = start0 + k, end = kWindowEnd + k;
        const double s0 = nowMs();
        timer._get_time_range();  // a live tick asks the server first; its end is not used here
        serverTime.push_back(nowMs() - s0);
        const double t0 = nowMs();
        const QString strategy = timer._need_reload_all(start, end);
        const double decision = nowMs() - t0;
        if (strategy != acquisition::kRightExtend)
            throw std::logic_error("a one-second step was not a right extension: " +
                                   strategy.toStdString());
        const Costs c = refresh(strategy, start, end);
        tickQuery.push_back(c.pool);
        tickDecision.push_back(decision);
        tickMerge.push_back(c.dispatch + c.result);
        tickGui.push_back(decision + c.dispatch + c.result);
    }
    if (graph_data_global.time_array.size() != rows ||
        graph_data_global.time_array.front() != start0 + o.ticks ||
        graph_data_global.time_array.back() != kWindowEnd + o.ticks)
        throw std::logic_error("the ticks did not keep the window");

    const double reload = median(reloadQuery) + median(reloadGui);
    const double tick = median(tickGui);
    std::cout << "live tick" << (o.smoke ? " (smoke)" : "") << ": " << kTags << " tags, "
              << rows << "-row window of raw seconds, " << reloads << " reloads, " << o.ticks
              << " ticks (medians)\n"
              << "  full reload:  query " << ms(median(reloadQuery)) << " + GUI thread "
              << ms(median(reloadGui)) << " = " << ms(reload) << "\n"
              << "  runtime tick: GUI thread " << ms(tick) << " (decision "
              << ms(median(tickDecision)) << ", dispatch, merge and publication "
              << ms(median(tickMerge))
              << ")\n"
              << "                besides: its query on the pool thread " << ms(median(tickQuery))
              << ", the server-time query on the GUI thread " << ms(median(serverTime)) << "\n"
              << "  ratio tick / reload: " << textfmt::fixedText(tick / reload, 4).toStdString()
              << " (target below 0.05)" << std::endl;
    timer.cleanup();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << "bench_live_tick: " << e.what() << std::endl;
        return 1;
    }
}
