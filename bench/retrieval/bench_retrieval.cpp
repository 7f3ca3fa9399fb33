// bench_retrieval: how close our aligned reads come to the database server and to libpq.
//
// On a database of its own it loads N tags x H hours of 1 s raw samples and N tags x D days of
// minute aggregates, then measures for each of the two reads, as the minimum of several
// repetitions taken side by side in one run:
//   (a) server: the server's own execution time of the same statement,
//       EXPLAIN (ANALYZE, TIMING OFF) with the same parameters (sends no rows);
//   (b) libpq:  a bare libpq fetch of the same statement in binary format that only receives
//               the rows (PQexecParams + PQclear);
//   (c) ours:   fetch_tsdata_aligned_arrays / fetch_aggregated_tsdata_aligned_arrays into the
//               matrix, on the same connection as (a) and (b) (autocommit on); printed once
//               more with autocommit off, as the viewer connects by default;
//   (d) psql:   psql -c "COPY (same statement) TO STDOUT" > /dev/null, the whole process,
//               the tool a user would reach for;
// and prints the ratios c/b (target <= 1.1) and c/d (target < 1). It also measures, each in a
// fresh process, the first PQclear of the raw result with glibc's default heap trimming and
// after series_load::tune_heap_for_large_results().
// Times are printed, never judged: the program fails only when something does not work.
//
// Usage: bench_retrieval [--smoke] [--state FILE] [--reps N]
//   --smoke       2 tags x 10 min raw and 2 tags x 1 day of minute aggregates, 2 repetitions
//                 (full size: 16 tags x 12 h raw, 16 tags x 30 days of aggregates, 7 repetitions)
//   --state FILE  use the running sandbox server FILE describes (scripts/pg_sandbox.sh state);
//                 without it the program starts a sandbox of its own and stops it afterwards
//   --reps N      repetitions per measurement

#include "bench_options.h"
#include "bench_samples.h"
#include "bench_statement.h"
#include "bench_turns.h"
#include "shared/series_load.h"
#include "support/text_format.h"

#include <fmt/format.h>
#include <fmt/core.h>
#include <libpq-fe.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kRawStart = 1766016000;  // 2025-12-18T00:00:00Z

struct Size {
    int tags;
    qint64 rawSeconds;
    qint64 aggDays;
    int reps;
};

struct Options {
    Size size{16, 12 * 3600, 30, 7};
    bool smoke = false;
    std::string stateFile;
};

std::vector<qint64> tagIds(int n)
{
    std::vector<qint64> ids;
    for (int t = 1; t <= n; ++t)
        ids.push_back(t);
    return ids;
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

// ---- Loading ------------------------------------------------------------------------------------

qint64 aggStart(const Size& s) { return kRawStart - s.aggDays * 86400; }

double loadAggregates(const bench::BenchDb& db, const Size& s)
{
    const double t0 = bench::nowSeconds();
    db.exec(fmt::format(
        "INSERT INTO tsdata_minutely (time_stamp, tag_id, first_value, avg_value, max_value, "
        "min_value) "
        "SELECT to_timestamp({0} + 60 * m), t, v - 0.5, v, v + 1, v - 1 "
        "FROM generate_series(1, {1}) t, generate_series(0, {2}) m, "
        "  LATERAL (SELECT 50 + 20 * sin((m + 60 * t) / 240.0) + random() AS v) x",
        aggStart(s), s.tags, s.aggDays * 1440));
    db.exec("VACUUM ANALYZE tsdata_minutely");
    return bench::nowSeconds() - t0;
}

// ---- The four measurements ----------------------------------------------------------------------

struct ParamArrays {
    std::vector<Oid> types;
    std::vector<const char*> values;
    explicit ParamArrays(const bench::Statement& st)
    {
        for (const auto& p : st.params) {
            types.push_back(p.type);
            values.push_back(p.text ? p.text->c_str() : nullptr);
        }
    }
};

PGresult* execParams(PGconn* conn, const std::string& sql, const bench::Statement& st, int format)
{
    ParamArrays p(st);
    PGresult* res = PQexecParams(conn, sql.c_str(), static_cast<int>(p.types.size()),
                                 p.types.data(), p.values.data(), nullptr, nullptr, format);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(res);
        PQclear(res);
        throw std::runtime_error("statement failed: " + error);
    }
    return res;
}

// (a) Milliseconds of "Execution Time" in EXPLAIN ANALYZE's output.
double serverMs(PGconn* conn, const bench::Statement& st)
{
    PGresult* res = execParams(conn, "EXPLAIN (ANALYZE, TIMING OFF) " + st.sql, st, 0);
    double ms = std::numeric_limits<double>::quiet_NaN();
    const std::string key = "Execution Time: ";
    for (int r = 0; r < PQntuples(res); ++r) {
        const std::string line = PQgetvalue(res, r, 0);
        const auto pos = line.find(key);
        if (pos == std::string::npos)
            continue;
        const std::string rest = line.substr(pos + key.size());
        if (auto v = textfmt::parseReal(QString::fromStdString(rest.substr(0, rest.find(' ')))))
            ms = *v;
    }
    PQclear(res);
    if (std::isnan(ms))
        throw std::runtime_error("no execution time in EXPLAIN ANALYZE output");
    return ms;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// (b) Receive the rows in binary and free them; nothing else.
double bareFetchMs(PGconn* conn, const bench::Statement& st, int& rows)
{
    const double t0 = bench::nowSeconds();
    PGresult* res = execParams(conn, st.sql, st, 1);
    rows = PQntuples(res);
    PQclear(res);
    return (bench::nowSeconds() - t0) * 1000;
}

// (d) psql copying the same rows to /dev/null, start to exit.
double psqlMs(const vontrel::ConnSettings& s, const bench::Statement& st)
{
    return bench::psqlCommandMs(s, "COPY (" + st.withLiterals() + ") TO STDOUT", "psql COPY");
}

struct Figures {
    double server = 1e300, libpq = 1e300, ours = 1e300, oursInTransaction = 1e300, psql = 1e300;
    // Minor page faults per call of (b) and (c): memory the heap gave back and takes again.
    double libpqFaults = 0, oursFaults = 0;
    int rows = 0;
    std::size_t matrixRows = 0, matrixCols = 0;
};

struct Read {
    std::string name;
    std::function<SeriesResult(vontrel::Connection&)> ours;
    std::size_t expectedRows;      // rows the statement returns
    std::size_t expectedGridRows;  // rows of the matrix
};

double oursMs(const Read& read, vontrel::Connection& conn, Figures& f)
{
    const double t0 = bench::nowSeconds();
    SeriesResult r = read.ours(conn);
    const double ms = (bench::nowSeconds() - t0) * 1000;
    if (r.values.rows() != read.expectedGridRows || r.times.size() != read.expectedGridRows)
        throw std::runtime_error(fmt::format("{}: {} grid rows, expected {}", read.name,
                                             r.values.rows(), read.expectedGridRows));
    f.matrixRows = r.values.rows();
    f.matrixCols = r.values.cols();
    return ms;
}

Figures measure(const Read& read, const bench::BenchDb& db, int reps)
{
    // The statement exactly as the read sends it, recorded from one call (which also warms up).
    bench::RecordingConnection recorder(db.settings(true), 30);
    read.ours(recorder);
    const bench::Statement st = recorder.last;
    if (st.sql.empty())
        throw std::runtime_error(read.name + ": no statement recorded");

    // (a), (b) and (c) share one backend; (c) is measured once more with autocommit off, as the
    // viewer connects by default, which adds a BEGIN and a ROLLBACK round trip.
    vontrel::Connection conn(db.settings(true), 30);
    vontrel::Connection inTransaction(db.settings(false), 30);
    Figures f;
    for (int rep = 0; rep < reps; ++rep) {
        f.server = std::min(f.server, serverMs(conn.handle(), st));

        // (b) and (c) back to back.
        int rows = 0;
        double libpq = 0, ours = 0;
        const auto bare = [&] {
            const long faults = minorFaults();
            libpq = bareFetchMs(conn.handle(), st, rows);
            f.libpqFaults += static_cast<double>(minorFaults() - faults) / reps;
        };
        const auto ourRead = [&] {
            const long faults = minorFaults();
            ours = oursMs(read, conn, f);
            f.oursFaults += static_cast<double>(minorFaults() - faults) / reps;
        };
        bench::inTurns(rep, bare, ourRead);
        if (static_cast<std::size_t>(rows) != read.expectedRows)
            throw std::runtime_error(fmt::format("{}: {} rows, expected {}", read.name, rows,
                                                 read.expectedRows));
        f.rows = rows;
        f.libpq = std::min(f.libpq, libpq);
        f.ours = std::min(f.ours, ours);
        f.oursInTransaction = std::min(f.oursInTransaction, oursMs(read, inTransaction, f));

        f.psql = std::min(f.psql, psqlMs(db.settings(true), st));
    }
    return f;
}

// ---- First PQclear in a fresh process -----------------------------------------------------------

// Child side: one fetch of the statement, then the time of its PQclear in ms on stdout.
int clearProbe(bool tuned, const std::vector<std::string>& args)
{
    // args: host port user dbname sql (type text)...
    if (args.size() < 5 || (args.size() - 5) % 2 != 0)
        return 2;
    if (tuned)
        series_load::tune_heap_for_large_results();
    vontrel::ConnSettings s;
    s.host = QString::fromStdString(args[0]);
    s.port = std::stoi(args[1]);
    s.user = QString::fromStdString(args[2]);
    s.dbname = QString::fromStdString(args[3]);
    s.autocommit = true;
    bench::Statement st{args[4], {}};
    for (std::size_t i = 5; i < args.size(); i += 2)
        st.params.push_back({static_cast<Oid>(std::stoul(args[i])), args[i + 1]});
    vontrel::Connection conn(s, 30);
    PGresult* res = execParams(conn.handle(), st.sql, st, 1);
    const double t0 = bench::nowSeconds();
    PQclear(res);
    fmt::print("{:.3f}\n", (bench::nowSeconds() - t0) * 1000);
    return 0;
}

double firstClearMs(bool tuned, const vontrel::ConnSettings& s, const bench::Statement& st,
                    int reps)
{
    std::vector<std::string> argv{"/proc/self/exe", "--clear-probe", tuned ? "tuned" : "untuned",
                                  s.host.toStdString(), std::to_string(s.port),
                                  s.user.toStdString(), s.dbname.toStdString(), st.sql};
    for (const auto& p : st.params) {
        argv.push_back(std::to_string(p.type));
        argv.push_back(p.text.value_or(""));
    }
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        const bench::ProcessRun run = bench::runProcess(argv, true);
        const auto v = textfmt::parseReal(QString::fromStdString(run.output));
        if (run.exitCode != 0 || !v)
            throw std::runtime_error("PQclear probe failed");
        best = std::min(best, *v);
    }
    return best;
}

// ---- Report -------------------------------------------------------------------------------------

void printRow(const std::string& name, const Figures& f)
{
    fmt::print("{:<18}{:>9}  {:>7}x{:<3}{:>10.1f}{:>10.1f}{:>10.1f}{:>10.1f}{:>8.2f}{:>8.2f}\n",
               name, f.rows, f.matrixRows, f.matrixCols, f.server, f.libpq, f.ours, f.psql,
               f.ours / f.libpq, f.ours / f.psql);
}

Options parseOptions(int argc, char** argv)
{
    const bench::CommonOptions common = bench::parseCommonOptions(argc, argv, "bench_retrieval");
    Options o;
    o.smoke = common.smoke;
    o.stateFile = common.stateFile;
    o.size.reps = common.reps.value_or(o.size.reps);
    if (o.smoke)
        o.size = {2, 600, 1, common.reps.value_or(2)};
    return o;
}

int run(const Options& o)
{
    const Size& s = o.size;
    // Before any large result is freed, so the bare fetch (b) runs under the same heap setting
    // as our reads (c), which would otherwise set it at their first call.
    series_load::tune_heap_for_large_results();

    bench::Sandbox sandbox(o.stateFile, "bench_retrieval");
    bench::BenchDb db(sandbox, "bench_retrieval");
    const double rawLoad = bench::loadRawSamples(db, s.tags, kRawStart, s.rawSeconds);
    const double aggLoad = loadAggregates(db, s);

    const auto tags = tagIds(s.tags);
    const std::size_t rawGrid = static_cast<std::size_t>(s.rawSeconds + 1);
    const std::size_t aggGrid = static_cast<std::size_t>(s.aggDays * 1440 + 1);
    const auto rawStart = ts_to_aware(static_cast<double>(kRawStart));
    const auto rawEnd = ts_to_aware(static_cast<double>(kRawStart + s.rawSeconds));
    const auto aggFrom = ts_to_aware(static_cast<double>(aggStart(s)));
    const auto aggTo = ts_to_aware(static_cast<double>(kRawStart));

    const Read raw{"raw 1 s",
                   [&](vontrel::Connection& c) {
                       return fetch_tsdata_aligned_arrays(c, tags, rawStart, rawEnd);
                   },
                   rawGrid * tags.size(), rawGrid};
    const Read agg{"minute aggregates",
                   [&](vontrel::Connection& c) {
                       return fetch_aggregated_tsdata_aligned_arrays(c, "tsdata_minutely",
                                                                     "avg_value", tags, aggFrom,
                                                                     aggTo);
                   },
                   aggGrid * tags.size(), aggGrid};

    fmt::print("bench_retrieval{}: {} tags; raw {} s of 1 s samples, minute aggregates {} days; "
               "minimum of {} repetitions; {} cores\n",
               o.smoke ? " (smoke)" : "", s.tags, s.rawSeconds, s.aggDays, s.reps, cores());
    fmt::print("loaded in {:.1f} s (raw) and {:.1f} s (aggregates)\n\n", rawLoad, aggLoad);

    const Figures rawFigures = measure(raw, db, s.reps);
    const Figures aggFigures = measure(agg, db, s.reps);

    fmt::print("{:<18}{:>9}  {:>11}{:>10}{:>10}{:>10}{:>10}{:>8}{:>8}\n", "read", "rows",
               "matrix", "(a) ms", "(b) ms", "(c) ms", "(d) ms", "c/b", "c/d");
    printRow(raw.name, rawFigures);
    printRow(agg.name, aggFigures);
    fmt::print("minor page faults per call, (b) / (c): raw {:.0f} / {:.0f}, aggregates {:.0f} / "
               "{:.0f}\n",
               rawFigures.libpqFaults, rawFigures.oursFaults, aggFigures.libpqFaults,
               aggFigures.oursFaults);
    fmt::print("\n(a) server execution (EXPLAIN ANALYZE, TIMING OFF)  (b) bare libpq binary fetch"
               "  (c) our aligned read  (d) psql COPY to /dev/null\n"
               "targets: c/b <= 1.1, c/d < 1 (printed, not enforced)\n"
               "(c) with autocommit off (BEGIN and ROLLBACK added): raw {:.1f} ms, aggregates "
               "{:.1f} ms\n",
               rawFigures.oursInTransaction, aggFigures.oursInTransaction);

    bench::RecordingConnection recorder(db.settings(true), 30);
    raw.ours(recorder);
    const int probeReps = o.smoke ? 1 : 3;
    const double untuned = firstClearMs(false, db.settings(true), recorder.last, probeReps);
    const double tuned = firstClearMs(true, db.settings(true), recorder.last, probeReps);
    fmt::print("first PQclear of the raw result in a fresh process: {:.1f} ms with glibc's "
               "default trimming, {:.1f} ms after tune_heap_for_large_results()\n",
               untuned, tuned);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "--clear-probe")
            return clearProbe(std::string(argv[2]) == "tuned",
                              std::vector<std::string>(argv + 3, argv + argc));
        return run(parseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_retrieval: %s\n", e.what());
        return 1;
    }
}
