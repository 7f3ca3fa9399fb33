#pragma once

// The database a benchmark runs against: a sandbox server (the one a scripts/pg_sandbox.sh
// state file describes, or one started here) and a database of the benchmark's own in it.

#include "vontrel/conn_settings.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench {

inline double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Sandbox {
public:
    // stateFile empty: start a server of our own with scripts/pg_sandbox.sh, stopped again when
    // this object goes; `name` tells its files apart from other benchmarks'.
    Sandbox(const std::string& stateFile, const std::string& name);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Settings of the server's maintenance database "postgres".
    vontrel::ConnSettings adminSettings() const { return admin_; }

private:
    std::string ownState_;  // non-empty when this object started the server
    vontrel::ConnSettings admin_;
};

// A database of the benchmark's own in the sandbox, made from the project's schema and dropped
// at the end, so nothing else on the server is touched.
class BenchDb {
public:
    BenchDb(const Sandbox& sandbox, const std::string& name);
    ~BenchDb();
    BenchDb(const BenchDb&) = delete;
    BenchDb& operator=(const BenchDb&) = delete;

    vontrel::ConnSettings settings(bool autocommit) const;
    // Runs SQL (one or more statements) on an autocommit connection; throws on failure.
    void exec(const std::string& sql) const;

private:
    vontrel::ConnSettings admin_;
    std::string name_;
};

// What a child process did.
struct ProcessRun {
    int exitCode = -1;
    std::string output;  // its standard output, when captured
    double seconds = 0;  // wall time from fork to exit
};

// Runs argv[0] (searched in PATH) with standard output captured or sent to /dev/null.
ProcessRun runProcess(const std::vector<std::string>& argv, bool captureOutput);

// Wall time of psql running one `command` against the database of `s`, start to exit; throws
// `what` and "failed" when psql does not succeed.
double psqlCommandMs(const vontrel::ConnSettings& s, const std::string& command,
                     const std::string& what);

}  // namespace bench
