/*
 * Reads the key=value state file that the sandbox script leaves for a running PostgreSQL server,
 * turns it into connection settings, and opens plain libpq connections with them. ScratchDb copies
 * the sandbox's schema database under a name of its own process and object and drops it again;
 * exec and scalar each open a fresh connection to it, run one statement and close it.
 * waitForReplay reads the primary's WAL insert position and polls the standby until its replay
 * position reaches it. A missing state file, a failed connection, a failed statement or a replay
 * that takes too long throws std::runtime_error.
 */
#include "test_db.h"

#include <libpq-fe.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testdb {
namespace {

// Each line with an '=' is split at the first one, so "a=b=c" gives key "a" and value "b=c"; lines
// without '=' are skipped, nothing is trimmed, and a key given twice keeps its last value.
std::map<std::string, std::string> readState(const std::string& path)
{
    std::ifstream in(path);
    // A state file that cannot be opened is taken to mean the server is not up, and the message
    // names the path looked for.
    if (!in)
        throw std::runtime_error("PostgreSQL server is not running (no " + path + ")");
    std::map<std::string, std::string> state;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

using PgResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// state.at throws std::out_of_range for an absent key and std::stoi throws on a port that is not a
// number; autocommit is always switched on here.
vontrel::ConnSettings settingsFrom(const std::map<std::string, std::string>& state)
{
    vontrel::ConnSettings s;
    s.host = QString::fromStdString(state.at("host"));
    s.port = std::stoi(state.at("port"));
    s.user = QString::fromStdString(state.at("user"));
    s.dbname = QString::fromStdString(state.at("dbname"));
    s.autocommit = true;
    return s;
}

// PQclear frees the result on every path, the throw included. Command and row results both count
// as success, but only a row result with at least one row and one column yields text, so an empty
// string means no row as well as an empty first value.
std::string query(PGconn* conn, const std::string& sql)
{
    PgResultPtr res(PQexec(conn, sql.c_str()), &PQclear);
    const auto status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("SQL failed: " + std::string(PQerrorMessage(conn)) + sql);
    if (status == PGRES_TUPLES_OK && PQntuples(res.get()) > 0 && PQnfields(res.get()) > 0)
        return PQgetvalue(res.get(), 0, 0);
    return {};
}

// The connection belongs to a temporary that lives to the end of this full expression, so it is
// closed as soon as query has returned.
std::string run(const std::string& dbname, const std::string& sql)
{
    return query(connectTo(sandboxSettings(), dbname).get(), sql);
}

}  // namespace

// The database comes from the argument, never from s.dbname. The strings are held in locals so
// their c_str pointers stay valid during the call, and both arrays end in nullptr as
// PQconnectdbParams requires.
PgConnPtr connectTo(const vontrel::ConnSettings& s, const std::string& dbname)
{
    const std::string host = s.host.toStdString(), port = std::to_string(s.port),
                      user = s.user.toStdString();
    const char* keys[] = {"host", "port", "user", "dbname", nullptr};
    const char* vals[] = {host.c_str(), port.c_str(), user.c_str(), dbname.c_str(), nullptr};
    PgConnPtr conn(PQconnectdbParams(keys, vals, 0), &PQfinish);
    // PQconnectdbParams returns a connection object even when connecting failed, so its status is
    // checked; PQfinish still frees it when the throw leaves.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach PostgreSQL on port " + port + ": " +
                                 std::string(PQerrorMessage(conn.get())));
    return conn;
}

vontrel::ConnSettings serverIn(const std::string& stateFile)
{
    return settingsFrom(readState(stateFile));
}

vontrel::ConnSettings sandboxSettings() { return serverIn(KV_PG_SANDBOX_STATE); }

vontrel::ConnSettings standbySettings() { return serverIn(KV_PG_STANDBY_STATE); }

// Only host and port are taken from `server`; user, database and autocommit stay as given.
vontrel::ConnSettings on(const vontrel::ConnSettings& server, vontrel::ConnSettings settings)
{
    settings.host = server.host;
    settings.port = server.port;
    return settings;
}

std::chrono::microseconds waitForReplay(const vontrel::ConnSettings& standby)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto limit = std::chrono::seconds(60);
    auto replica = connectTo(standby, "postgres");
    auto primary = connectTo(sandboxSettings(), "postgres");
    // The insert position, not the write position: an asynchronous commit may not be written yet.
    const std::string lsn = query(primary.get(), "SELECT pg_current_wal_insert_lsn()");
    const auto started = Clock::now();
    // The LSN the primary printed is put into the SQL as a pg_lsn literal; libpq renders the
    // boolean answer as "t" or "f".
    const std::string caughtUp = "SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'::pg_lsn";
    while (query(replica.get(), caughtUp) != "t") {
        // The minute counts from after the LSN was read, and the loop sleeps a millisecond between
        // polls.
        if (Clock::now() - started > limit)
            throw std::runtime_error("the standby has not replayed " + lsn + " in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
}

void execAdmin(const std::string& sql) { run("postgres", sql); }

ScratchDb::ScratchDb()
{
    // The counter is shared by every thread of the process and the pid tells parallel test
    // processes apart: the second ScratchDb of process 4321 is named "tsdb_t4321_1".
    static std::atomic<int> counter{0};
    name_ = "tsdb_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string schemaDb = sandboxSettings().dbname.toStdString();
    // Dropping first keeps a database of the same name, left by an earlier process that had the
    // same pid, from making CREATE fail.
    execAdmin("DROP DATABASE IF EXISTS \"" + name_ + "\"");
    execAdmin("CREATE DATABASE \"" + name_ + "\" TEMPLATE \"" + schemaDb + "\"");
}

ScratchDb::~ScratchDb()
{
    try {
        // FORCE ends sessions still connected to the database; any failure is swallowed, since a
        // destructor that throws while an exception unwinds ends the program.
        execAdmin("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
    } catch (...) {
        // The sandbox is removed at the end of the run anyway.
    }
}

// The sandbox's host, port and user, with this database's name in place of the schema database.
vontrel::ConnSettings ScratchDb::settings(bool autocommit) const
{
    auto s = sandboxSettings();
    s.dbname = QString::fromStdString(name_);
    s.autocommit = autocommit;
    return s;
}

void ScratchDb::exec(const std::string& sql) const { run(name_, sql); }

std::string ScratchDb::scalar(const std::string& sql) const { return run(name_, sql); }

}  // namespace testdb
