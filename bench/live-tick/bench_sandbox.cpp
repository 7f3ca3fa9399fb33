/*
 * Sets up the benchmark's database. It reads host, port and user from a sandbox state file of
 * key=value lines, first starting a server through scripts/pg_sandbox.sh when no file is given. It
 * then recreates a database named after the process id from template0 and loads db/schema.sql into
 * it. The destructor drops that database with FORCE, and stops the server only if this object
 * started it. settings() derives the database's connection settings from the admin ones, and
 * exec() opens a fresh connection for each statement.
 */
#include "bench_sandbox.h"

#include "vontrel/connection.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace livetick {
namespace {

// A line without '=' is skipped, the split is at the first '=' ("a=b=c" gives key a, value "b=c"),
// and a repeated key keeps its last value.
std::map<std::string, std::string> readState(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("no sandbox state file " + path);
    std::map<std::string, std::string> state;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

void runSandboxScript(const std::string& args)
{
    const std::string command =
        "'" + std::string(KV_SOURCE_DIR) + "/scripts/pg_sandbox.sh' " + args + " >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("pg_sandbox.sh " + args + " failed");
}

void execOn(const vontrel::ConnSettings& settings, const std::string& sql)
{
    vontrel::Connection conn(settings, 30);
    PGresult* res = PQexec(conn.handle(), sql.c_str());
    // Status and message are taken before PQclear frees the result, so the throw below can still
    // report the server's error.
    const auto status = PQresultStatus(res);
    const std::string error = PQresultErrorMessage(res);
    PQclear(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("SQL failed: " + error);
}

}  // namespace

BenchDatabase::BenchDatabase(const std::string& stateFile)
    : name_("bench_live_tick_" + std::to_string(getpid()))
{
    std::string state = stateFile;
    if (state.empty()) {
        // ownState_ is set only on this branch, so the destructor stops only a server started
        // here.
        state = "/tmp/bench_live_tick." + std::to_string(getpid()) + ".state";
        runSandboxScript("start '" + state + "' bench_live_tick_schema");
        ownState_ = state;
    }
    const auto values = readState(state);
    // at() throws when the state file lacks a key, and stoi throws on a non-numeric port.
    admin_.host = QString::fromStdString(values.at("host"));
    admin_.port = std::stoi(values.at("port"));
    admin_.user = QString::fromStdString(values.at("user"));
    admin_.dbname = QStringLiteral("postgres");
    admin_.autocommit = true;

    // From template0 and the schema file: tests running beside us copy the sandbox's schema
    // database and must find it without other sessions.
    execOn(admin_, "DROP DATABASE IF EXISTS \"" + name_ + "\"");
    execOn(admin_, "CREATE DATABASE \"" + name_ + "\" TEMPLATE template0 ENCODING 'UTF8'");
    std::ifstream schema(std::string(KV_SOURCE_DIR) + "/db/schema.sql");
    std::stringstream text;
    text << schema.rdbuf();
    if (text.str().empty())
        throw std::runtime_error("cannot read db/schema.sql");
    // exec connects to the new database, not postgres, because settings() swaps in name_.
    exec(text.str());
}

BenchDatabase::~BenchDatabase()
{
    // Any failure is swallowed so the destructor never throws.
    try {
        execOn(admin_, "DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
        if (!ownState_.empty())
            runSandboxScript("stop '" + ownState_ + "'");
    } catch (...) {
        // Sandboxes live in /tmp and are thrown away anyway.
    }
}

vontrel::ConnSettings BenchDatabase::settings(bool autocommit) const
{
    vontrel::ConnSettings s = admin_;
    s.dbname = QString::fromStdString(name_);
    s.autocommit = autocommit;
    return s;
}

void BenchDatabase::exec(const std::string& sql) const { execOn(settings(true), sql); }

}  // namespace livetick
