#pragma once

// A database on the sandbox fed by the demo plant's feeder and read on the sandbox's hot standby.

#include "test_db.h"

#include <libpq-fe.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace standbytest {

// Live demo tags with every kind of sample: sub-second stamps, uncertain and bad quality,
// missing rows, NULL values, NULL quality.
const std::vector<qint64> kTags{201, 203, 205, 207, 212, 217, 224, 230, 231};

// The demo plant's catalogue and signal model in `db`, a history of `historySec` seconds up to
// now, then the demo's own feeder appending every second on a connection of its own until
// destroyed.
class DemoFeeder {
public:
    DemoFeeder(const testdb::ScratchDb& db, qint64 historySec);
    ~DemoFeeder();
    DemoFeeder(const DemoFeeder&) = delete;
    DemoFeeder& operator=(const DemoFeeder&) = delete;

private:
    testdb::PgConnPtr conn_;
};

// Newest second whose samples and aggregates are complete, as the sandbox has it now.
qint64 fedUntil(const testdb::ScratchDb& db);

// A hot standby of the sandbox of one test's own, for a test that restarts it while other tests
// read the shared one. Removed with its slot when destroyed.
class OwnStandby {
public:
    OwnStandby();
    ~OwnStandby();
    OwnStandby(const OwnStandby&) = delete;
    OwnStandby& operator=(const OwnStandby&) = delete;

    vontrel::ConnSettings server() const { return testdb::serverIn(state_); }
    // Stops the standby and starts it again on its port; returns when it accepts connections.
    void restart() const;

private:
    QTemporaryDir dir_;
    std::string state_;
};

// A database of the test's own on the sandbox with three hours of demo history and the feeder
// running, replayed on the standby before the test starts.
class StandbyTest : public ::testing::Test {
protected:
    static constexpr qint64 kHistorySec = 3 * 3600;

    void SetUp() override;
    vontrel::ConnSettings primary(bool autocommit) const { return db.settings(autocommit); }
    vontrel::ConnSettings standby(bool autocommit) const
    {
        return testdb::on(replica, db.settings(autocommit));
    }
    std::chrono::microseconds waitForReplay() const { return testdb::waitForReplay(replica); }

    testdb::ScratchDb db;
    std::unique_ptr<DemoFeeder> feeder;
    vontrel::ConnSettings replica = testdb::standbySettings();  // the standby the test reads
};

}  // namespace standbytest
