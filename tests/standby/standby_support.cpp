/*
 * Support for the standby tests. DemoFeeder loads the demo SQL into the scratch database, sets the
 * feed state to start historySec back, feeds once, then leaves CALL demo.feed() running
 * asynchronously on a connection of its own until destruction cancels it. OwnStandby drives the
 * sandbox script to create, restart and stop a private standby whose state file lives in a
 * temporary directory.
 */
#include "standby_support.h"

#include "shared/shared_state.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <unistd.h>

namespace standbytest {
namespace {

std::string demoSql(const char* name)
{
    QFile file(QStringLiteral(KV_DEMO_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read the demo's ") + name);
    return file.readAll().toStdString();
}

// Arguments as a list, not a shell line: the paths are the build's and may hold any character.
void runSandboxScript(const QStringList& arguments)
{
    QProcess script;
    script.setStandardOutputFile(QProcess::nullDevice());
    // Output is discarded, but errors reach the test's output, so a failing script explains
    // itself.
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(KV_SANDBOX_SCRIPT), arguments);
    // -1 waits with no time limit. A crash or any non-zero exit throws, naming the arguments.
    if (!script.waitForFinished(-1) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        throw std::runtime_error("pg_sandbox.sh " + arguments.join(' ').toStdString() + " failed");
}

}  // namespace

DemoFeeder::DemoFeeder(const testdb::ScratchDb& db, qint64 historySec) : conn_(nullptr, &PQfinish)
{
    db.exec(demoSql("demo_functions.sql"));
    db.exec(demoSql("demo_tags.sql"));
    // With historySec 10800, fed_until starts 10800 seconds before the current whole second.
    db.exec("INSERT INTO demo.feed_state (fed_until) "
            "SELECT floor(extract(epoch FROM now()))::bigint - " + std::to_string(historySec));
    db.exec("SELECT demo.feed_once()");

    conn_ = testdb::connectTo(db.settings(true), db.name());
    // PQsendQuery returns without waiting, so the procedure keeps running on conn_ after the
    // constructor returns.
    if (!PQsendQuery(conn_.get(), "CALL demo.feed()"))
        throw std::runtime_error("the demo feeder did not start: " +
                                 std::string(PQerrorMessage(conn_.get())));
}

DemoFeeder::~DemoFeeder()
{
    // The feeder commits every second, so a cancel loses at most the second it is writing.
    if (PGcancel* cancel = PQgetCancel(conn_.get())) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
    // Results are drained after the cancel so the connection is idle before conn_'s PQfinish
    // deleter closes it.
    while (PGresult* res = PQgetResult(conn_.get()))
        PQclear(res);
}

qint64 fedUntil(const testdb::ScratchDb& db)
{
    return std::stoll(db.scalar("SELECT fed_until FROM demo.feed_state"));
}

// dir_ is declared before state_, so it exists when filePath is called here.
OwnStandby::OwnStandby() : state_(dir_.filePath(QStringLiteral("standby.state")).toStdString())
{
    runSandboxScript({QStringLiteral("standby"), QStringLiteral(KV_PG_SANDBOX_STATE),
                      QString::fromStdString(state_), QStringLiteral("own%1").arg(getpid())});
}

OwnStandby::~OwnStandby()
{
    // Failure is swallowed so the destructor never throws.
    try {
        runSandboxScript({QStringLiteral("standby-stop"), QString::fromStdString(state_)});
    } catch (...) {
        // The sandbox removes what is left of it when it stops.
    }
}

void OwnStandby::restart() const
{
    runSandboxScript({QStringLiteral("standby-restart"), QString::fromStdString(state_)});
}

void StandbyTest::SetUp()
{
    // Shared state is reset first, and the standby has replayed the history before the test body
    // runs.
    reset_shared_state_for_tests();
    feeder = std::make_unique<DemoFeeder>(db, kHistorySec);
    waitForReplay();
}

}  // namespace standbytest
