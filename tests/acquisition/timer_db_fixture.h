#pragma once

// A display-data timer on a scratch database of its own, with autocommit off as the viewer
// usually runs, counted connects and probes, and checks of the held data against fresh reads.

#include "acquisition/disp_data_timer.h"
#include "shared/shared_state.h"
#include "test_db.h"
#include "timer_test_support.h"

#include <gtest/gtest.h>

#include <memory>

class TimerDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        TSDBConn::tsdb_cfg = db.settings(false);
    }

    std::unique_ptr<DispDataTimer> makeTimer()
    {
        return std::make_unique<DispDataTimer>(acqtest::countingServices(counters));
    }

    // Until the timer has handled the result of its last query.
    static bool settle(DispDataTimer& timer)
    {
        return acqtest::pumpUntil([&] { return !timer.query_in_flight(); });
    }

    // The held data are exactly what a fresh read of [start, end] gives.
    void expectHeld(const std::vector<qint64>& tags, qint64 start, qint64 end,
                    const QString& unit) const
    {
        const SeriesResult fresh = acqtest::freshRead(db, tags, start, end, unit);
        EXPECT_EQ(graph_data_global.time_array, fresh.times);
        EXPECT_EQ(graph_data_global.data_array, fresh.values);
        EXPECT_EQ(graph_data_global.address.size(), tags.size());
        EXPECT_EQ(graph_data_global.sample_unit, unit);
    }

    int backendPid(DispDataTimer& timer) const { return PQbackendPID(timer.tsdb_conn->handle()); }

    testdb::ScratchDb db;
    std::shared_ptr<acqtest::Counters> counters = std::make_shared<acqtest::Counters>();
};
