#include "test_db.h"

#include <libpq-fe.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace testdb {
namespace {

std::map<std::string, std::string> readState()
{
    std::ifstream in(KV_PG_SANDBOX_STATE);
    if (!in)
        throw std::runtime_error("PostgreSQL sandbox is not running (no " KV_PG_SANDBOX_STATE ")");
    std::map<std::string, std::string> state;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

using PgConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

PgConnPtr connectTo(const std::string& dbname)
{
    const auto s = sandboxSettings();
    const std::string host = s.host.toStdString(), port = std::to_string(s.port),
                      user = s.user.toStdString();
    const char* keys[] = {"host", "port", "user", "dbname", nullptr};
    const char* vals[] = {host.c_str(), port.c_str(), user.c_str(), dbname.c_str(), nullptr};
    PgConnPtr conn(PQconnectdbParams(keys, vals, 0), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the PostgreSQL sandbox: " +
                                 std::string(PQerrorMessage(conn.get())));
    return conn;
}

std::string run(const std::string& dbname, const std::string& sql)
{
    auto conn = connectTo(dbname);
    PgResultPtr res(PQexec(conn.get(), sql.c_str()), &PQclear);
    const auto status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("SQL failed: " + std::string(PQerrorMessage(conn.get())) + sql);
    if (status == PGRES_TUPLES_OK && PQntuples(res.get()) > 0 && PQnfields(res.get()) > 0)
        return PQgetvalue(res.get(), 0, 0);
    return {};
}

}  // namespace

vontrel::ConnSettings sandboxSettings()
{
    const auto state = readState();
    vontrel::ConnSettings s;
    s.host = QString::fromStdString(state.at("host"));
    s.port = std::stoi(state.at("port"));
    s.user = QString::fromStdString(state.at("user"));
    s.dbname = QString::fromStdString(state.at("dbname"));
    s.autocommit = true;
    return s;
}

void execAdmin(const std::string& sql) { run("postgres", sql); }

ScratchDb::ScratchDb()
{
    static std::atomic<int> counter{0};
    name_ = "tsdb_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string schemaDb = sandboxSettings().dbname.toStdString();
    execAdmin("DROP DATABASE IF EXISTS \"" + name_ + "\"");
    execAdmin("CREATE DATABASE \"" + name_ + "\" TEMPLATE \"" + schemaDb + "\"");
}

ScratchDb::~ScratchDb()
{
    try {
        execAdmin("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
    } catch (...) {
        // The sandbox is removed at the end of the run anyway.
    }
}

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
