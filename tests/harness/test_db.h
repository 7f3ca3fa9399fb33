#pragma once

#include "vontrel/conn_settings.h"

#include <chrono>
#include <string>
#include <vector>

namespace testdb {

// Connection facts of the sandbox server that ctest starts. Throws when the sandbox is not
// running, so a database test fails instead of skipping.
vontrel::ConnSettings sandboxSettings();

// A database of one test's own, created from the sandbox's schema database and dropped at the
// end, so tests can run in parallel without seeing each other's rows.
class ScratchDb {
public:
    ScratchDb();
    ~ScratchDb();
    ScratchDb(const ScratchDb&) = delete;
    ScratchDb& operator=(const ScratchDb&) = delete;

    const std::string& name() const { return name_; }
    vontrel::ConnSettings settings(bool autocommit = true) const;

    // Runs SQL on a fresh autocommit connection to this database; throws on failure.
    void exec(const std::string& sql) const;
    // First column of the first row as text (empty when there is no row).
    std::string scalar(const std::string& sql) const;

private:
    std::string name_;
};

// Runs SQL on the sandbox's maintenance database (CREATE/DROP DATABASE and the like).
void execAdmin(const std::string& sql);

// The same database on the sandbox's streaming hot standby (the pg_standby fixture). A standby
// takes no writes, so its tests make their databases on the sandbox and read the replica.
vontrel::ConnSettings onStandby(vontrel::ConnSettings settings);

// Waits until the standby has replayed everything written to the sandbox so far, so a read there
// sees at least what a read on the sandbox saw before this call. Returns the time it took;
// throws after `limit`.
std::chrono::microseconds waitForReplay(std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace testdb
