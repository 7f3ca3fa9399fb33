// The rail's scale and release rule without a widget; the process runs in Europe/Berlin.
#include "fake_clock.h"
#include "timenav/local_wall_clock.h"
#include "timenav/rail_model.h"
#include "timenav/rail_scale.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// 2024-06-15 12:00 CEST, far from any daylight-saving change, plus a fraction of a second.
const qint64 SUMMER_NOON_US = utc_us(2024, 6, 15, 10) + 250'000;

// Checks each neighbouring pair, so equal times fail as well as reversed ones; the context and the
// index of the later anchor label any failure.
void expect_strictly_ascending(const RailAnchorValues& times, const std::string& context)
{
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i - 1], times[i]) << context << " anchor " << i;
}

}  // namespace

TEST(RailScale, AnchorsAreWallClockOffsetsAwayFromDaylightSavingChanges)
{
    // Anchor offsets from the reference, in order from the left end to the right: a year, 30 days,
    // a day and an hour back, the reference itself, then the same spans ahead. In mid-June none of
    // them crosses a daylight-saving change, so each wall-clock offset equals the real one.
    const qint64 expected_offsets[] = {-365 * DAY_US, -30 * DAY_US, -DAY_US,     -HOUR_US,    0,
                                       HOUR_US,       DAY_US,       30 * DAY_US, 365 * DAY_US};
    const RailAnchorValues times = rail_anchor_times_us(SUMMER_NOON_US);
    // The anchors come back as doubles. Casting to qint64 before subtracting keeps the comparison
    // exact, and the reference's 0.25 s fraction is carried into every anchor.
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(static_cast<qint64>(times[i]) - SUMMER_NOON_US, expected_offsets[i]) << i;
}

TEST(RailScale, InterpolationHitsAnchorsExactlyAndClampsOutside)
{
    const RailAnchorValues positions = rail_anchor_positions();
    RailAnchorValues values{};
    // The values 10·i² (0, 10, 40, 90, 160 … 640) are uneven, so a case lands on a given value
    // only when the positions are right. The cases pin the positions 60, 120, 350, 500 and 940.
    // For example, 90 lies halfway between 60 and 120 and gives 5, and 425 lies halfway between
    // 350 and 500 and gives (90 + 160) / 2 = 125. Anything left of 60 or right of 940 takes the
    // end value.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 10.0 * static_cast<double>(i * i);
    struct Case {
        double x;
        double expected;
    } cases[] = {
        {-5, 0},    {0, 0},     {60, 0},    {90, 5},    {120, 10},   {350, 90},
        {425, 125}, {500, 160}, {940, 640}, {941, 640}, {1000, 640}, {5000, 640},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(interpolate_clamped(c.x, positions, values), c.expected) << c.x;
}

TEST(RailModel, PositionOfTheCurrentTime)
{
    struct Case {
        qint64 now_minus_reference_us;
        double position;
    } cases[] = {
        {0, 500},
        {HOUR_US / 2, 575},
        {HOUR_US, 650},
        {2 * DAY_US, 800 + 80.0 / 29},
        {365 * DAY_US, 940},
        {800 * DAY_US, 940},
        {-HOUR_US, 350},
        {-365 * DAY_US, 60},
        {-800 * DAY_US, 60},
    };
    // The model takes its reference from the clock when it is built, and only then does the clock
    // move, so time2slider places the new now against that fixed reference. Two days ahead is one
    // day into the 29-day span between the +1 d anchor at 800 and the +30 d anchor at 880, giving
    // 800 + 80/29. Beyond a year either way the position clamps to 940 or 60.
    for (const Case& c : cases) {
        FakeClock clock{SUMMER_NOON_US};
        RailModel rail(clock.fn());
        clock.now_us += c.now_minus_reference_us;
        EXPECT_NEAR(rail.time2slider(), c.position, 1e-9) << c.now_minus_reference_us;
    }
}

TEST(RailModel, TimeAtAPosition)
{
    FakeClock clock{SUMMER_NOON_US};
    const RailModel rail(clock.fn());
    struct Case {
        int position;
        qint64 offset_us;
    } cases[] = {
        {0, -365 * DAY_US},       {30, -365 * DAY_US}, {60, -365 * DAY_US}, {200, -DAY_US},
        {275, -25 * HOUR_US / 2}, {350, -HOUR_US},     {425, -HOUR_US / 2}, {500, 0},
        {650, HOUR_US},           {940, 365 * DAY_US}, {970, 365 * DAY_US}, {1000, 365 * DAY_US},
    };
    // Position 275 lies halfway between 200 (−1 d) and 350 (−1 h), giving −24 h + 23 h / 2 = −12.5
    // h. Positions outside 60..940 return the year anchors, and every result keeps the reference's
    // sub-second fraction.
    for (const Case& c : cases)
        EXPECT_EQ(rail.slider2time(c.position), SUMMER_NOON_US + c.offset_us) << c.position;
}

// Each case: how the reference is placed, the clock at the release, the released value, and
// what the rail then announces and holds.
TEST(RailModel, ReleaseRule)
{
    const qint64 t0 = SUMMER_NOON_US;
    const qint64 t0_sec = t0 / US;  // the fraction is truncated
    // LIVE keeps the reference the constructor took from the clock. The other two placements call
    // move_to with whole seconds, so their reference has no fraction while the clock still reads
    // 0.25 s past t0_sec.
    enum Placement { LIVE, MOVED_400_DAYS_BACK, MOVED_1_HOUR_AHEAD };
    struct Case {
        const char* name;
        Placement placement;
        qint64 clock_advance_us;  // after placing the reference, before the release
        int value;
        qint64 announced;
        qint64 reference_after_us;
        double split_after;
    } cases[] = {
        {"live, just right of now", LIVE, 0, 501, -1, t0, 500},
        {"live, at now", LIVE, 0, 500, t0_sec, t0, 500},
        {"live, one hour back, 2 s later", LIVE, 2 * US, 350, t0_sec - 3600, t0 - HOUR_US,
         650 + 150.0 * 2 / (23 * 3600)},
        {"live, left end", LIVE, 0, 0, t0_sec - 365 * 86400, t0 - 365 * DAY_US, 940},
        {"live, first anchor", LIVE, 0, 60, t0_sec - 365 * 86400, t0 - 365 * DAY_US, 940},
        {"live, right end, 5 s later", LIVE, 5 * US, 1000, -1, t0 + 5 * US, 500},
        {"old reference, right of now", MOVED_400_DAYS_BACK, 0, 941, -1, t0, 500},
        {"old reference, at now", MOVED_400_DAYS_BACK, 0, 940, t0_sec - 35 * 86400,
         (t0_sec - 35 * 86400) * US, 880 + 60.0 * (5 * 86400 + 0.25) / (335 * 86400)},
        {"future reference, centre", MOVED_1_HOUR_AHEAD, 0, 500, -1, t0, 500},
        {"future reference, at now", MOVED_1_HOUR_AHEAD, 0, 350, t0_sec, t0_sec * US,
         500 + 150 * 0.25 / 3600},
    };
    // Rule the cases follow: a value above the split announces −1 and resets the reference to the
    // clock's current reading. Any other value announces slider2time(value) in whole seconds and
    // makes that time the new reference, after which the split is the position of now against it.
    // E.g. "old reference, at now": 940 maps to a year after the reference 400 days back, i.e.
    // t0_sec − 35 days, and now then sits 35 days and 0.25 s ahead, between anchors 880 and 940.
    for (const Case& c : cases) {
        FakeClock clock{t0};
        RailModel rail(clock.fn());
        if (c.placement == MOVED_400_DAYS_BACK)
            rail.move_to(t0_sec - 400 * 86400);
        if (c.placement == MOVED_1_HOUR_AHEAD)
            rail.move_to(t0_sec + 3600);
        clock.now_us += c.clock_advance_us;
        // A value equal to the split, such as 500 while live, is not above it. So it announces
        // t0_sec rather than −1, and keeps t0 with its fraction as the reference.
        EXPECT_EQ(rail.release_at(c.value), c.announced) << c.name;
        EXPECT_EQ(rail.reference_us(), c.reference_after_us) << c.name;
        EXPECT_NEAR(rail.split_value(), c.split_after, 1e-9) << c.name;
    }
}

TEST(RailModel, MovingSetsTheSplitAtTheCurrentTime)
{
    FakeClock clock{SUMMER_NOON_US};
    RailModel rail(clock.fn());
    const qint64 now_sec = SUMMER_NOON_US / US;
    // Four hundred days back puts now beyond the +365 d anchor, so the split clamps to 940.
    rail.move_to(now_sec - 400 * 86400);
    EXPECT_EQ(rail.split_value(), 940);
    rail.move_to(now_sec + 3600);
    EXPECT_EQ(rail.reference_us(), (now_sec + 3600) * US);
    EXPECT_NEAR(rail.split_value(), 350 + 150 * 0.25 / 3600, 1e-9);  // now is 0.25 s past now_sec
    // set_to_now restores the clock's fractional reading as the reference and centres the split at
    // 500.
    rail.set_to_now();
    EXPECT_EQ(rail.reference_us(), SUMMER_NOON_US);
    EXPECT_EQ(rail.split_value(), 500);
}

TEST(RailModel, ReferencesBeyondTheYears1To9999AreClamped)
{
    FakeClock clock{SUMMER_NOON_US};
    RailModel rail(clock.fn());
    struct Case {
        qint64 requested_sec;
        qint64 kept_sec;
        double split;
    } cases[] = {
        {std::numeric_limits<qint64>::max(), RAIL_LATEST_REFERENCE_SEC, 60},
        {std::numeric_limits<qint64>::min(), RAIL_EARLIEST_REFERENCE_SEC, 940},
    };
    for (const Case& c : cases) {
        // Even the extreme qint64 seconds are held to the latest or earliest allowed reference.
        // The split then sits at an end: 60 when the reference is far ahead of now, 940 when it is
        // far behind. The anchors around it must still ascend strictly.
        rail.move_to(c.requested_sec);
        EXPECT_EQ(rail.reference_us(), c.kept_sec * US);
        EXPECT_EQ(rail.split_value(), c.split);
        expect_strictly_ascending(rail_anchor_times_us(rail.reference_us()), "clamped");
        // Microseconds this far out exceed a double's exact integers.
        EXPECT_NEAR(static_cast<double>(rail.slider2time(500)), c.kept_sec * 1e6, 1e3);
    }
}

// Europe/Berlin: spring change 2024-03-31 02:00 CET -> 03:00 CEST, autumn change 2024-10-27
// 03:00 CEST -> 02:00 CET. Anchor offsets are wall-clock offsets; a skipped or repeated
// wall-clock time takes the instant farther from the reference.
TEST(RailScale, AnchorsAcrossDaylightSavingChangesInBerlin)
{
    // Indices into the anchor array, counting from the year-back anchor at 0; they follow the
    // offset order of the first test.
    enum { MINUS_1D = 2, MINUS_1H = 3, CENTRE = 4, PLUS_1H = 5, PLUS_1D = 6 };
    struct Case {
        const char* name;
        qint64 reference_us;
        int anchor;
        qint64 real_offset_us;
    } cases[] = {
        {"a day before noon after the spring change", utc_us(2024, 3, 31, 10), MINUS_1D,
         -23 * HOUR_US},
        {"a day after noon before the spring change", utc_us(2024, 3, 30, 11), PLUS_1D,
         23 * HOUR_US},
        {"a day before noon after the autumn change", utc_us(2024, 10, 27, 11), MINUS_1D,
         -25 * HOUR_US},
        {"a day after noon before the autumn change", utc_us(2024, 10, 26, 10), PLUS_1D,
         25 * HOUR_US},
        // 03:30 CEST - 1 h = 02:30, skipped: 01:30 CET rather than 03:30 CEST (the reference).
        {"an hour before, into the skipped hour", utc_us(2024, 3, 31, 1, 30), MINUS_1H, -HOUR_US},
        // 01:30 CET + 1 h = 02:30, skipped: 03:30 CEST rather than 01:30 CET (the reference).
        {"an hour after, into the skipped hour", utc_us(2024, 3, 31, 0, 30), PLUS_1H, HOUR_US},
        // 03:30 CET - 1 h = 02:30, repeated: its first occurrence (CEST).
        {"an hour before, into the repeated hour", utc_us(2024, 10, 27, 2, 30), MINUS_1H,
         -2 * HOUR_US},
        // 01:30 CEST + 1 h = 02:30, repeated: its second occurrence (CET).
        {"an hour after, into the repeated hour", utc_us(2024, 10, 26, 23, 30), PLUS_1H,
         2 * HOUR_US},
        // A reference in the second 02:30 stays that instant, not the first 02:30.
        {"reference in the repeated hour, centre", utc_us(2024, 10, 27, 1, 30), CENTRE, 0},
        {"reference in the repeated hour, an hour before", utc_us(2024, 10, 27, 1, 30), MINUS_1H,
         -2 * HOUR_US},
        {"reference in the repeated hour, an hour after", utc_us(2024, 10, 27, 1, 30), PLUS_1H,
         HOUR_US},
    };
    // Across a change the real offset differs from the wall-clock one. 12:00 CEST on 31 March
    // minus one wall-clock day is 12:00 CET on 30 March, only 23 real hours earlier.
    for (const Case& c : cases) {
        const RailAnchorValues times = rail_anchor_times_us(c.reference_us);
        EXPECT_EQ(static_cast<qint64>(times[c.anchor]) - c.reference_us, c.real_offset_us)
            << c.name;
        expect_strictly_ascending(times, c.name);
    }

    // Both directions of the mapping use those anchors.
    FakeClock clock{utc_us(2024, 3, 31, 10)};
    RailModel rail(clock.fn());
    // slider2time(200) reads the −1 d anchor, 23 real hours back here. After moving the reference
    // there, now is exactly one wall-clock day ahead of it, which is the +1 d anchor at 800.
    EXPECT_EQ(rail.slider2time(200), clock.now_us - 23 * HOUR_US);
    rail.move_to((clock.now_us - 23 * HOUR_US) / US);
    EXPECT_NEAR(rail.time2slider(), 800, 1e-9);
}

TEST(LocalWallClock, SkippedAndRepeatedReadingsInBerlin)
{
    // Here utc_us encodes a naive local reading rather than an instant. Earlier and Later pick the
    // earlier and later of the two instants 02:30 could mean, 2 h and 1 h before the naive value.
    // The same pair is expected whether the reading is skipped (spring) or repeated (autumn).
    const qint64 wall_0230_spring = utc_us(2024, 3, 31, 2, 30);  // naive reading 02:30
    EXPECT_EQ(instant_of_wall_clock(wall_0230_spring, WallClockChoice::Earlier),
              utc_us(2024, 3, 31, 0, 30));
    EXPECT_EQ(instant_of_wall_clock(wall_0230_spring, WallClockChoice::Later),
              utc_us(2024, 3, 31, 1, 30));
    const qint64 wall_0230_autumn = utc_us(2024, 10, 27, 2, 30);
    EXPECT_EQ(instant_of_wall_clock(wall_0230_autumn, WallClockChoice::Earlier),
              utc_us(2024, 10, 27, 0, 30));
    EXPECT_EQ(instant_of_wall_clock(wall_0230_autumn, WallClockChoice::Later),
              utc_us(2024, 10, 27, 1, 30));
    // Away from any change both choices agree: summer noon is 2 h ahead of UTC, and the extra 7 µs
    // passes through unchanged. wall_clock_us goes the other way, adding 1 h in January.
    const qint64 wall_noon = utc_us(2024, 6, 15, 12) + 7;
    EXPECT_EQ(instant_of_wall_clock(wall_noon, WallClockChoice::Earlier), wall_noon - 2 * HOUR_US);
    EXPECT_EQ(instant_of_wall_clock(wall_noon, WallClockChoice::Later), wall_noon - 2 * HOUR_US);
    EXPECT_EQ(wall_clock_us(utc_us(2024, 1, 15, 11) + 3), utc_us(2024, 1, 15, 12) + 3);
}
