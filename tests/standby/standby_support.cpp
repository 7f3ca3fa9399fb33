#include "standby_support.h"

#include "shared/shared_state.h"

#include <QFile>

#include <cstdlib>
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

void runSandboxScript(const std::string& arguments)
{
    const std::string command = "'" KV_SANDBOX_SCRIPT "' " + arguments + " >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("pg_sandbox.sh " + arguments + " failed");
}

}  // namespace

DemoFeeder::DemoFeeder(const testdb::ScratchDb& db, qint64 historySec) : conn_(nullptr, &PQfinish)
{
    db.exec(demoSql("demo_functions.sql"));
    db.exec(demoSql("demo_tags.sql"));
    db.exec("INSERT INTO demo.feed_state (fed_until) "
            "SELECT floor(extract(epoch FROM now()))::bigint - " + std::to_string(historySec));
    db.exec("SELECT demo.feed_once()");

    conn_ = testdb::connectTo(db.settings(true), db.name());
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
    while (PGresult* res = PQgetResult(conn_.get()))
        PQclear(res);
}

qint64 fedUntil(const testdb::ScratchDb& db)
{
    return std::stoll(db.scalar("SELECT fed_until FROM demo.feed_state"));
}

OwnStandby::OwnStandby() : state_(dir_.filePath(QStringLiteral("standby.state")).toStdString())
{
    runSandboxScript("standby '" KV_PG_SANDBOX_STATE "' '" + state_ + "' own" +
                     std::to_string(getpid()));
}

OwnStandby::~OwnStandby()
{
    try {
        runSandboxScript("standby-stop '" + state_ + "'");
    } catch (...) {
        // The sandbox removes what is left of it when it stops.
    }
}

void OwnStandby::restart() const { runSandboxScript("standby-restart '" + state_ + "'"); }

void StandbyTest::SetUp()
{
    reset_shared_state_for_tests();
    feeder = std::make_unique<DemoFeeder>(db, kHistorySec);
    waitForReplay();
}

}  // namespace standbytest
