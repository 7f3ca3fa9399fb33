// bench_export: the CSV export against its own reads and against a plain copy of its rows.
//
// On a database of its own it loads N tags x D days of 1 s raw samples (as bench_retrieval
// loads them) and measures, side by side in one run, as the minimum of several repetitions:
//   (a) psql:   psql's \copy of the export's own statement over the whole range to a file, the
//               whole process (the statement's line breaks sent as blanks, as \copy needs one line);
//   (b) reads:  fetch_tsdata_aligned_arrays over the export's blocks and chunks alone, on one
//               connection, nothing else: the floor that reading in two-hour blocks sets;
//   (c) export: the export end to end (WorkerThread: blocks, gap fill, rows, file), less its
//               pauses, each of which is timed through the worker's pause hook and subtracted;
// and prints c/b (target <= 1.1), c/a and the export's tag-seconds per second. (f) is the
// time data_rows_utf8 takes for the blocks read in (b), for orientation (part of c, not of b).
// Everything is measured twice: with the server's default planner settings, and after
// ALTER DATABASE ... SET random_page_cost = 1.1 (the usual setting for SSD storage), with which
// the server reads a two-hour block by index scan instead of bitmap heap scan plus sort.
// Connections are made with autocommit off, as the viewer connects by default.
// Times are printed, never judged: the program fails only when something does not work.
//
// Usage: bench_export [--smoke] [--state FILE] [--reps N]
//   --smoke       2 tags x 3 h, 1 repetition (full size: 16 tags x 5 days, 2 repetitions)
//   --state FILE  use the running sandbox server FILE describes (scripts/pg_sandbox.sh state);
//                 without it the program starts a sandbox of its own and stops it afterwards
//   --reps N      repetitions per measurement

#include "bench_options.h"
#include "bench_samples.h"
#include "bench_statement.h"
#include "bench_turns.h"
#include "export/export_info.h"
#include "export/export_rows.h"
#include "export/worker_thread.h"
#include "shared/series_load.h"
#include "shared/shared_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr qint64 kStart = 1766016000;  // 2025-12-18T00:00:00Z

struct Size {
    int tags;
    qint64 seconds;  // the range is kStart .. kStart + seconds, both included
    int reps;
};

struct Figures {
    double psql = 1e300, reads = 1e300, exportNet = 1e300, pauses = 0, readsInExport = 0,
           rowBytes = 1e300;
    qint64 fileBytes = 0;
};

ExportInfo exportInfo(const Size& s, const std::string& file)
{
    ExportInfo info;
    for (int t = 1; t <= s.tags; ++t) {
        info.dbid_list.push_back(t);
        info.tag_list << QStringLiteral("Tag %1").arg(t);
    }
    info.start_time_stamp = kStart;
    info.end_time_stamp = kStart + s.seconds;
    info.sampling_time = 1;
    info.file_name = QString::fromStdString(file);
    return info;
}

// The export's statement with the whole range as its bounds, recorded from one block's read.
bench::Statement wholeRangeStatement(const vontrel::ConnSettings& settings, const Size& s)
{
    bench::RecordingConnection recorder(settings, 30);
    std::vector<qint64> ids;
    for (int t = 1; t <= s.tags; ++t)
        ids.push_back(t);
    const auto start = ts_to_aware(static_cast<double>(kStart));
    fetch_tsdata_aligned_arrays(recorder, ids, start, start);
    bench::Statement st = recorder.last;
    if (st.params.size() != 3)
        throw std::runtime_error("the raw statement has no three parameters");
    st.params[2] = vontrel::Param::timestamptz(ts_to_aware(static_cast<double>(kStart + s.seconds)));
    std::replace(st.sql.begin(), st.sql.end(), '\n', ' ');
    return st;
}

// (a) psql's \copy of the statement to a file, start to exit.
double psqlCopyMs(const vontrel::ConnSettings& s, const bench::Statement& st,
                  const std::string& file)
{
    return bench::psqlCommandMs(s, "\\copy (" + st.withLiterals() + ") TO '" + file + "'",
                                "psql \\copy");
}

// (b) The export's reads alone; also times the row bytes of each block, outside (b).
double blockReadsMs(const vontrel::ConnSettings& settings, const WorkerThread& plan,
                    double& rowBytesMs)
{
    vontrel::Connection conn(settings, 30);
    const auto blocks = plan.get_time_intervals();
    const auto chunks = plan.get_dbid_chunks();
    double readSeconds = 0;
    rowBytesMs = 0;
    for (const auto& block : blocks) {
        for (const auto& chunk : chunks) {
            const double t0 = bench::nowSeconds();
            const SeriesResult r = fetch_tsdata_aligned_arrays(conn, chunk, block.start, block.end);
            const double t1 = bench::nowSeconds();
            readSeconds += t1 - t0;
            const QByteArray bytes = csv_export::data_rows_utf8(r.times, r.values);
            rowBytesMs += (bench::nowSeconds() - t1) * 1000;
            if (bytes.isEmpty())
                throw std::runtime_error("a block without rows");
        }
    }
    return readSeconds * 1000;
}

// (c) The export end to end, with the time spent in its pauses measured through the pause hook;
// the time of its reads, measured through the fetch hook, is reported beside it.
double exportMs(const ExportInfo& info, double& pauseMs, double& readMs)
{
    const ExportServices standard = ExportServices::standard();
    ExportServices services = standard;
    double pausedSeconds = 0;
    double readSeconds = 0;
    services.pause = [&](std::chrono::milliseconds interval) {
        const double t0 = bench::nowSeconds();
        standard.pause(interval);
        pausedSeconds += bench::nowSeconds() - t0;
    };
    services.fetch = [&](vontrel::Connection& conn, const std::vector<qint64>& ids,
                         const vontrel::AwareDateTime& start, const vontrel::AwareDateTime& end) {
        const double t0 = bench::nowSeconds();
        SeriesResult result = standard.fetch(conn, ids, start, end);
        readSeconds += bench::nowSeconds() - t0;
        return result;
    };
    WorkerThread worker(info, services);
    int lastProgress = -1;
    QObject::connect(&worker, &WorkerThread::progress_updated, &worker,
                     [&](int percent) { lastProgress = percent; }, Qt::DirectConnection);
    const double t0 = bench::nowSeconds();
    worker.start();
    worker.wait();
    const double total = bench::nowSeconds() - t0;
    if (lastProgress != 100)
        throw std::runtime_error("the export did not complete (see its log)");
    pauseMs = pausedSeconds * 1000;
    readMs = readSeconds * 1000;
    return (total - pausedSeconds) * 1000;
}

Figures measure(const bench::BenchDb& db, const Size& s, const std::string& dir)
{
    const vontrel::ConnSettings settings = db.settings(false);
    TSDBConn::tsdb_cfg = settings;
    const ExportInfo info = exportInfo(s, dir + "/export.csv");
    const WorkerThread plan(info);
    const bench::Statement st = wholeRangeStatement(settings, s);

    Figures f;
    double unused = 0;
    blockReadsMs(settings, plan, unused);  // warms the caches for every measurement alike
    // In turns first and last, so neither (b) nor (c) always finds the warmer caches.
    for (int rep = 0; rep < s.reps; ++rep) {
        const auto reads = [&] {
            double rowBytes = 0;
            f.reads = std::min(f.reads, blockReadsMs(settings, plan, rowBytes));
            f.rowBytes = std::min(f.rowBytes, rowBytes);
        };
        const auto exportRun = [&] {
            double pauses = 0, readsInside = 0;
            const double net = exportMs(info, pauses, readsInside);
            if (net < f.exportNet) {
                f.exportNet = net;
                f.pauses = pauses;
                f.readsInExport = readsInside;
            }
        };
        f.psql = std::min(f.psql, psqlCopyMs(settings, st, dir + "/copy.txt"));
        bench::inTurns(rep, reads, exportRun);
    }
    f.fileBytes = QFileInfo(info.file_name).size();
    return f;
}

void printRow(const std::string& setting, const Figures& f, const Size& s)
{
    const double tagSeconds = static_cast<double>(s.tags) * static_cast<double>(s.seconds + 1);
    fmt::print("{:<24}{:>10.0f}{:>10.0f}{:>10.0f}{:>10.0f}{:>10.0f}{:>9.0f}{:>7.2f}{:>7.2f}{:>12.2f}\n",
               setting, f.psql, f.reads, f.exportNet, f.readsInExport, f.pauses, f.rowBytes,
               f.exportNet / f.reads, f.exportNet / f.psql, tagSeconds / (f.exportNet / 1000) / 1e6);
}

int run(const bench::CommonOptions& o)
{
    Size s{16, 5 * 86400, o.reps.value_or(2)};
    if (o.smoke)
        s = {2, 3 * 3600, o.reps.value_or(1)};
    // Before the first large result is freed, so every measurement runs under one heap setting.
    series_load::tune_heap_for_large_results();

    bench::Sandbox sandbox(o.stateFile, "bench_export");
    bench::BenchDb db(sandbox, "bench_export");
    const double load = bench::loadRawSamples(db, s.tags, kStart, s.seconds);
    const QTemporaryDir files(QDir::tempPath() + "/bench_export.XXXXXX");
    if (!files.isValid())
        throw std::runtime_error("cannot create a directory for the files");
    const std::string dir = files.path().toStdString();

    fmt::print("bench_export{}: {} tags x {} s of 1 s samples ({} tag-seconds), blocks of 2 h, "
               "one file row per second; minimum of {} repetitions\n",
               o.smoke ? " (smoke)" : "", s.tags, s.seconds + 1,
               static_cast<qint64>(s.tags) * (s.seconds + 1), s.reps);
    fmt::print("loaded in {:.1f} s\n\n", load);

    const Figures defaults = measure(db, s, dir);
    db.exec("ALTER DATABASE \"" + db.settings(true).dbname.toStdString() +
            "\" SET random_page_cost = 1.1");
    const Figures ssd = measure(db, s, dir);

    fmt::print("{:<24}{:>10}{:>10}{:>10}{:>10}{:>10}{:>9}{:>7}{:>7}{:>12}\n", "server setting",
               "(a) ms", "(b) ms", "(c) ms", "c reads", "pauses", "(f) ms", "c/b", "c/a",
               "M tag-s/s");
    printRow("defaults", defaults, s);
    printRow("random_page_cost = 1.1", ssd, s);
    fmt::print("\n(a) psql \\copy of the export's statement over the whole range to a file"
               "  (b) fetch_tsdata_aligned_arrays over the export's blocks alone"
               "  (c) the export end to end, less its pauses (each timed through the worker's"
               " pause hook and subtracted; their sum is the pauses column; c reads: the time of its reads"
               " within (c), timed through the fetch hook)"
               "  (f) data_rows_utf8 of the blocks read in (b), part of (c)\n"
               "M tag-s/s: tag-seconds written per second of (c), in millions;"
               " target c/b <= 1.1 (printed, not enforced); file {} bytes\n",
               defaults.fileBytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The worker is a QThread; its queued signals need an application object to exist.
    QCoreApplication app(argc, argv);
    try {
        return run(bench::parseCommonOptions(argc, argv, "bench_export"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_export: %s\n", e.what());
        return 1;
    }
}
