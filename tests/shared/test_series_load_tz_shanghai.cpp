// ts_to_aware in a zone at UTC+08:00 (this program runs with TZ=Asia/Shanghai).

#include "shared/series_load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

// The expected texts below assume +08:00.
TEST(TsToAware, RunsInShanghai) { ASSERT_STREQ(std::getenv("TZ"), "Asia/Shanghai"); }

TEST(TsToAware, EpochZeroIsEightOClockAtPlusEight)
{
    const auto t = ts_to_aware(0);
    EXPECT_EQ(t.epoch_us, 0);
    EXPECT_EQ(t.offset_sec, 8 * 3600);
    EXPECT_EQ(t.epochSeconds(), 0.0);
    EXPECT_EQ(t.text(), "1970-01-01 08:00:00+08:00");
}

// epoch_us rounds to the nearest microsecond. For example, 0.0000006 s is 0.6 µs, which becomes 1.
// And 0.9999996 s is 999999.6 µs, which becomes 1000000, a whole second. The text shows six
// fraction digits only when the fraction is not zero.
TEST(TsToAware, FractionsSurviveToTheMicrosecond)
{
    struct Case {
        double ts;
        qint64 epochUs;
        const char* text;
    } cases[] = {
        {1766016000.0, 1766016000000000, "2025-12-18 08:00:00+08:00"},
        {1766016000.25, 1766016000250000, "2025-12-18 08:00:00.250000+08:00"},
        {-1.25, -1250000, "1970-01-01 07:59:58.750000+08:00"},
        {0.0000006, 1, "1970-01-01 08:00:00.000001+08:00"},   // rounded up
        {0.0000004, 0, "1970-01-01 08:00:00+08:00"},          // rounded down
        {0.9999996, 1000000, "1970-01-01 08:00:01+08:00"},    // carried into the second
    };
    for (const auto& c : cases) {
        const auto t = ts_to_aware(c.ts);
        EXPECT_EQ(t.epoch_us, c.epochUs) << c.ts;
        EXPECT_EQ(t.text(), c.text) << c.ts;
    }
}

TEST(TsToAware, OutsideYearsOneToNineThousandNineHundredNinetyNineFails)
{
    // The local reading must be representable too: at +08:00 the last instant is 15:59:59 UTC.
    const double last = 253402300799.0 - 8 * 3600;
    // The largest instant whose local reading is 9999-12-31 23:59:59 at +08:00.
    EXPECT_EQ(ts_to_aware(last).text(), "9999-12-31 23:59:59+08:00");
    // One second later the local reading falls in year 10000, so the call throws.
    EXPECT_THROW(ts_to_aware(last + 1), std::out_of_range);
    const double first = -62135596800.0;  // 0001-01-01T00:00:00Z
    EXPECT_EQ(ts_to_aware(first).text(), "0001-01-01 08:00:00+08:00");
    // One second earlier the local reading is still in year 1, but the instant itself is not, so
    // it throws too. Both the instant and its local reading must be in range.
    EXPECT_THROW(ts_to_aware(first - 1), std::out_of_range);
    // Huge, NaN and infinite inputs are all rejected with out_of_range.
    EXPECT_THROW(ts_to_aware(1e300), std::out_of_range);
    EXPECT_THROW(ts_to_aware(std::numeric_limits<double>::quiet_NaN()), std::out_of_range);
    EXPECT_THROW(ts_to_aware(-std::numeric_limits<double>::infinity()), std::out_of_range);
}

TEST(TsToAware, OffsetIsTheZonesOffsetAtTheMomentOfTheCall)
{
    // China kept summer time from 1986 to 1991: "now" in July 1988 gives +09:00 for any instant.
    const qint64 july1988 = 583718400;  // 1988-07-01T00:00:00Z
    // Only the offset comes from now. The instant stays at epoch 0.
    EXPECT_EQ(ts_to_aware_at(0, july1988).offset_sec, 9 * 3600);
    EXPECT_EQ(ts_to_aware_at(0, july1988).epoch_us, 0);
    // A 1988 instant read at epoch 0 gets +08:00, the offset in force at now.
    EXPECT_EQ(ts_to_aware_at(july1988, 0).offset_sec, 8 * 3600);
}

TEST(TsToAware, ZoneChangesAreSeenAtTheNextCall)
{
    // The zone is read again at each call. Changing TZ takes effect at once.
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(ts_to_aware(0).offset_sec, 0);
    // TZ is restored so that later tests in this program still run in Shanghai.
    setenv("TZ", "Asia/Shanghai", 1);
    EXPECT_EQ(ts_to_aware(0).offset_sec, 8 * 3600);
}
