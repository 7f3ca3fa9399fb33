#pragma once

#include "vontrel/conn_settings.h"

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testdb {

// Connection facts of the sandbox server that ctest starts. Throws when the sandbox is not
// running, so a database test fails instead of skipping.
vontrel::ConnSettings sandboxSettings();
// Connection facts of a server that scripts/pg_sandbox.sh recorded in `stateFile`.
vontrel::ConnSettings serverIn(const std::string& stateFile);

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

using PgConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;
// A plain libpq connection to `dbname` on the server of `s`; throws when it cannot connect.
PgConnPtr connectTo(const vontrel::ConnSettings& s, const std::string& dbname);

// Runs SQL on the sandbox's maintenance database (CREATE/DROP DATABASE and the like).
void execAdmin(const std::string& sql);

// The sandbox's streaming hot standby (the pg_standby fixture). A standby takes no writes, so its
// tests make their databases on the sandbox and read the replica.
vontrel::ConnSettings standbySettings();
// `settings` with host and port of `server`.
vontrel::ConnSettings on(const vontrel::ConnSettings& server, vontrel::ConnSettings settings);

// Waits until `standby` has replayed everything written to the sandbox so far, so a read there
// sees at least what a read on the sandbox saw before this call. Returns the time it took;
// throws after a minute.
std::chrono::microseconds waitForReplay(const vontrel::ConnSettings& standby);

}  // namespace testdb
