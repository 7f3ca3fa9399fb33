#pragma once

// Plumbing of the retrieval benchmark: the sandbox server, a database of the benchmark's own,
// child processes and the statements the reads send.

#include "vontrel/conn_settings.h"
#include "vontrel/connection.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench {

inline double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A sandbox server: the one a state file of scripts/pg_sandbox.sh describes, or one this
// object starts itself (and stops when it goes).
class Sandbox {
public:
    // stateFile empty: start an own server with scripts/pg_sandbox.sh.
    explicit Sandbox(const std::string& stateFile);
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
    explicit BenchDb(const Sandbox& sandbox);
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

// A statement as a read sent it: text, parameters (text form with their types).
struct Statement {
    std::string sql;
    std::vector<vontrel::Param> params;

    // The text with each $n replaced by its literal ('...'::type), for tools without binding.
    std::string withLiterals() const;
};

// A connection that remembers the last statement sent through execute().
class RecordingConnection : public vontrel::Connection {
public:
    using Connection::Connection;
    vontrel::Result execute(const std::string& sql, const std::vector<vontrel::Param>& params,
                            vontrel::ResultFormat format) override
    {
        last = {sql, params};
        return Connection::execute(sql, params, format);
    }
    Statement last;
};

// What a child process did.
struct ProcessRun {
    int exitCode = -1;
    std::string output;  // its standard output, when captured
    double seconds = 0;  // wall time from fork to exit
};

// Runs argv[0] (searched in PATH) with standard output captured or sent to /dev/null.
ProcessRun runProcess(const std::vector<std::string>& argv, bool captureOutput);

}  // namespace bench
