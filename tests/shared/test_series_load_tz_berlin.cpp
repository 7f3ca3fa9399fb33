// ts_to_aware in a zone with summer time (this program runs with TZ=Europe/Berlin).

#include "shared/series_load.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const qint64 kWinterInstant = 1736942400;  // 2025-01-15T12:00:00Z, +01:00 in Berlin
const qint64 kSummerInstant = 1751371200;  // 2025-07-01T12:00:00Z, +02:00 in Berlin
const qint64 kSwitchToSummer = 1743296400;  // 2025-03-30T01:00:00Z

}  // namespace

// The expected offsets below only hold when the program runs in this zone.
TEST(TsToAware, RunsInBerlin) { ASSERT_STREQ(std::getenv("TZ"), "Europe/Berlin"); }

// ts_to_aware_at takes the offset from its second argument, not from the instant. A January
// instant read in July gets +02:00, so 12:00Z is shown as 14:00.
TEST(TsToAware, InSummerAWinterInstantComesBackWithTheSummerOffset)
{
    const auto t = ts_to_aware_at(kWinterInstant, kSummerInstant);
    EXPECT_EQ(t.offset_sec, 7200);
    // The offset changes only the text. epoch_us is the instant itself in microseconds.
    EXPECT_EQ(t.epoch_us, kWinterInstant * 1000000);
    EXPECT_EQ(t.text(), "2025-01-15 14:00:00+02:00");
}

TEST(TsToAware, InWinterASummerInstantComesBackWithTheWinterOffset)
{
    // The reverse case: 12:00Z in July, read in winter, is shown as 13:00+01:00.
    const auto t = ts_to_aware_at(kSummerInstant, kWinterInstant);
    EXPECT_EQ(t.offset_sec, 3600);
    EXPECT_EQ(t.epoch_us, kSummerInstant * 1000000);
    EXPECT_EQ(t.text(), "2025-07-01 13:00:00+01:00");
}

// Because one offset is used for every instant, the seconds on either side of the switch keep the
// same offset and stay exactly one second apart, whichever season now falls in.
TEST(TsToAware, InstantsAcrossTheSwitchShareOneOffset)
{
    for (qint64 now : {kWinterInstant, kSummerInstant}) {
        const auto before = ts_to_aware_at(kSwitchToSummer - 1, now);
        const auto after = ts_to_aware_at(kSwitchToSummer, now);
        EXPECT_EQ(before.offset_sec, after.offset_sec);
        EXPECT_EQ(after.epoch_us - before.epoch_us, 1000000);
    }
}

TEST(TsToAware, UsesTheOffsetOfNow)
{
    const int offsetNow = QDateTime::currentDateTime().offsetFromUtc();
    ASSERT_TRUE(offsetNow == 3600 || offsetNow == 7200) << offsetNow;
    // ts_to_aware without a now uses the offset of the current moment for both instants, and
    // epochSeconds gives back the input.
    for (qint64 ts : {kWinterInstant, kSummerInstant}) {
        const auto t = ts_to_aware(static_cast<double>(ts));
        EXPECT_EQ(t.offset_sec, offsetNow);
        EXPECT_EQ(t.epochSeconds(), static_cast<double>(ts));
    }
}
