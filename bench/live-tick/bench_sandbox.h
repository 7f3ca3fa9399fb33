#pragma once

// The database the benchmark runs against: a sandbox server (the one a scripts/pg_sandbox.sh
// state file describes, or one started here) and a database of the benchmark's own in it.

#include "vontrel/conn_settings.h"

#include <string>

namespace livetick {

class BenchDatabase {
public:
    // stateFile empty: start a server of our own, stopped again at the end.
    explicit BenchDatabase(const std::string& stateFile);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    vontrel::ConnSettings settings(bool autocommit) const;
    // Runs SQL on an autocommit connection; throws on failure.
    void exec(const std::string& sql) const;

private:
    std::string ownState_;
    vontrel::ConnSettings admin_;
    std::string name_;
};

}  // namespace livetick
