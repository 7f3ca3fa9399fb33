/*
 * Sets up the PostgreSQL server and database a benchmark runs against, and runs child processes
 * whose wall time it measures. Sandbox either reads the state file of a running pg_sandbox.sh
 * server or starts one itself, stopping only a server it started. It reduces the state file to
 * admin settings for the server's "postgres" database. BenchDb takes those settings, recreates a
 * database named after the benchmark and process id from template0 plus db/schema.sql, and drops
 * it on destruction. The drop therefore reaches the server only while the Sandbox that started it
 * is still running.
 */
#include "bench_database.h"

#include "vontrel/connection.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// Splits each line at its first '=', so a value may itself contain '='; lines without '=' are
// skipped, and a later duplicate key overwrites an earlier one.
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

std::string sandboxScript() { return std::string(KV_SOURCE_DIR) + "/scripts/pg_sandbox.sh"; }

// Each call opens a connection of its own. PQexec accepts several semicolon-separated statements
// in one string, which is how the whole schema file runs in one call.
void execOn(const vontrel::ConnSettings& settings, const std::string& sql)
{
    vontrel::Connection conn(settings, 30);
    PGresult* res = PQexec(conn.handle(), sql.c_str());
    const auto status = PQresultStatus(res);
    // Copied before PQclear, because the result owns the message text.
    std::string error = PQresultErrorMessage(res);
    PQclear(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("SQL failed: " + error);
}

}  // namespace

Sandbox::Sandbox(const std::string& stateFile, const std::string& name)
{
    std::string state = stateFile;
    if (state.empty()) {
        // The pid keeps concurrent runs apart, e.g. name "bench_export" in process 4242 gives
        // /tmp/bench_export.4242.state.
        state = "/tmp/" + name + "." + std::to_string(getpid()) + ".state";
        const ProcessRun start =
            runProcess({sandboxScript(), "start", state, name + "_schema"}, false);
        if (start.exitCode != 0)
            throw std::runtime_error("pg_sandbox.sh start failed");
        // Set only after a successful start, so the destructor stops only a server this object
        // started.
        ownState_ = state;
    }
    // at() throws std::out_of_range when host, port or user is missing, and stoi throws on a port
    // that is not numeric.
    const auto values = readState(state);
    admin_.host = QString::fromStdString(values.at("host"));
    admin_.port = std::stoi(values.at("port"));
    admin_.user = QString::fromStdString(values.at("user"));
    admin_.dbname = QStringLiteral("postgres");
    admin_.autocommit = true;
}

Sandbox::~Sandbox()
{
    if (!ownState_.empty())
        runProcess({sandboxScript(), "stop", ownState_}, false);
}

BenchDb::BenchDb(const Sandbox& sandbox, const std::string& name)
    : admin_(sandbox.adminSettings()), name_(name + "_" + std::to_string(getpid()))
{
    // Made from template0 plus the schema file rather than from the sandbox's schema database,
    // which tests running beside us copy and must find without other sessions.
    execOn(admin_, "DROP DATABASE IF EXISTS \"" + name_ + "\"");
    execOn(admin_, "CREATE DATABASE \"" + name_ + "\" TEMPLATE template0 ENCODING 'UTF8'");
    std::ifstream schema(std::string(KV_SOURCE_DIR) + "/db/schema.sql");
    std::stringstream text;
    text << schema.rdbuf();
    // An unopened file and an empty file both leave the stream empty, so this one check covers
    // both.
    if (text.str().empty())
        throw std::runtime_error("cannot read db/schema.sql");
    // Runs on the new database itself through settings(true), not on the admin database.
    exec(text.str());
}

BenchDb::~BenchDb()
{
    try {
        // WITH (FORCE) ends sessions still connected to the database; a destructor must not throw,
        // so failures are swallowed.
        execOn(admin_, "DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
    } catch (...) {
        // A sandbox of our own is removed anyway; a shared one at the end of its run.
    }
}

vontrel::ConnSettings BenchDb::settings(bool autocommit) const
{
    vontrel::ConnSettings s = admin_;
    s.dbname = QString::fromStdString(name_);
    s.autocommit = autocommit;
    return s;
}

void BenchDb::exec(const std::string& sql) const { execOn(settings(true), sql); }

// -X skips any psqlrc and ON_ERROR_STOP=1 makes an SQL error end psql with a nonzero exit code,
// which the check below turns into an exception; 0.25 s becomes 250 ms.
double psqlCommandMs(const vontrel::ConnSettings& s, const std::string& command,
                     const std::string& what)
{
    const ProcessRun run = runProcess(
        {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", s.host.toStdString(), "-p",
         std::to_string(s.port), "-U", s.user.toStdString(), "-d", s.dbname.toStdString(), "-c",
         command},
        false);
    if (run.exitCode != 0)
        throw std::runtime_error(what + " failed");
    return run.seconds * 1000;
}

ProcessRun runProcess(const std::vector<std::string>& argv, bool captureOutput)
{
    int fds[2] = {-1, -1};
    if (captureOutput && pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    ProcessRun run;
    const double t0 = nowSeconds();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = captureOutput ? fds[1] : open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        if (captureOutput)
            close(fds[0]);
        execvp(args[0], args.data());
        // _exit rather than exit, so a child whose exec failed runs none of the parent's atexit
        // handlers; 127 marks that case.
        _exit(127);
    }
    if (captureOutput) {
        // The parent must close its write end, or read never sees end of file.
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            run.output.append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = nowSeconds() - t0;
    // A child ended by a signal reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace bench
