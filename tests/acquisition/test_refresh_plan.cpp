/*
 * Tests the acquisition refresh planning. The first group checks which of subset, left extension,
 * right extension or full reload decide_refresh picks for a held window, and the bound a right
 * extension reads from. The rest check the sample unit chosen from a window's length and its grid
 * step, and the helpers that collect displayed tag ids and map tags to columns. Windows are
 * epoch-second ranges over stamps one second apart.
 */
#include "acquisition/acquisition_constants.h"
#include "acquisition/refresh_plan.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace acquisition;

namespace {

// Inclusive of last; a last below first gives no stamps.
std::vector<qint64> stamps(qint64 first, qint64 last, qint64 step = 1)
{
    std::vector<qint64> out;
    for (qint64 t = first; t <= last; t += step)
        out.push_back(t);
    return out;
}

struct DecisionCase {
    const char* name;
    qint64 start;
    qint64 end;
    QString expected;
};

class HeldRawWindow : public ::testing::TestWithParam<DecisionCase> {
protected:
    std::map<int, int> address{{1, 0}, {2, 1}};
    QString unit = kUnitSec;
    // These are 401 stamps. 1396 is the fifth-newest, so the four newest stamps lie past the
    // cached end.
    std::vector<qint64> times = stamps(1000, 1400);  // cached start 1000, cached end 1396
};

TEST_P(HeldRawWindow, ChoosesTheStrategy)
{
    const DecisionCase& c = GetParam();
    const HeldWindow held{address, unit, times};
    EXPECT_EQ(decide_refresh(held, {1, 2}, kUnitSec, c.start, c.end), c.expected) << c.name;
    // The order of the tags does not count.
    EXPECT_EQ(decide_refresh(held, {2, 1}, kUnitSec, c.start, c.end), c.expected) << c.name;
}

// The bounds are exact. A left extension needs start before 1000 and end strictly inside (1000,
// 1396). A right extension needs start strictly inside that range and end past 1396. A window that
// touches the wrong bound, or spans both, reloads.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldRawWindow,
    ::testing::Values(DecisionCase{"inside", 1100, 1300, kSubset},
                      DecisionCase{"ends at the cached end", 1100, 1396, kSubset},
                      DecisionCase{"exactly the cached part", 1000, 1396, kSubset},
                      DecisionCase{"begins earlier", 900, 1300, kLeftExtend},
                      DecisionCase{"ends later", 1200, 1500, kRightExtend},
                      DecisionCase{"exactly the held window", 1000, 1400, kReloadAll},
                      DecisionCase{"same start, later end", 1000, 1401, kReloadAll},
                      DecisionCase{"wider on both sides", 900, 1500, kReloadAll},
                      DecisionCase{"begins after the cached end", 1397, 1800, kReloadAll},
                      DecisionCase{"begins at the cached end", 1396, 1800, kReloadAll},
                      DecisionCase{"earlier, ending at the cached end", 900, 1396, kReloadAll},
                      DecisionCase{"wholly before", 500, 900, kReloadAll},
                      DecisionCase{"ends at the cached start", 900, 1000, kReloadAll}),
    [](const auto& info) { return caseNameOf(info); });

TEST(Decision, ExtensionsReadFromTheirCachedBound)
{
    const auto times = stamps(1000, 1400);
    EXPECT_EQ(times.front(), 1000);  // a left extension reads start..1000
    // The right extension starts at the fifth-newest stamp, 1400 - 4.
    EXPECT_EQ(right_extension_start(times), 1396);
}

TEST(Decision, FewerThanFiveHeldStampsReload)
{
    const std::map<int, int> address{{1, 0}};
    // n from 0 to 4 builds that many stamps, each too few, so each reloads. With five stamps the
    // cached end is the first stamp, 1000, so the one-point window 1000..1000 is a subset.
    for (int n = 0; n < 5; ++n) {
        const auto times = stamps(1000, 1000 + n - 1);
        const HeldWindow held{address, kUnitSec, times};
        EXPECT_EQ(decide_refresh(held, {1}, kUnitSec, 1000, 1001), kReloadAll) << n << " stamps";
    }
    const auto five = stamps(1000, 1004);
    const HeldWindow held{address, kUnitSec, five};
    EXPECT_EQ(decide_refresh(held, {1}, kUnitSec, 1000, 1000), kSubset);
}

TEST(Decision, OtherTagsOrOtherUnitReload)
{
    const auto times = stamps(1000, 1400);
    const std::map<int, int> address{{1, 0}, {2, 1}};
    const HeldWindow held{address, kUnitSec, times};
    // The request must name exactly the held tags. An extra tag, a missing tag, another unit or an
    // empty address map all reload.
    EXPECT_EQ(decide_refresh(held, {1, 3}, kUnitSec, 1100, 1300), kReloadAll);
    EXPECT_EQ(decide_refresh(held, {1}, kUnitSec, 1100, 1300), kReloadAll);
    EXPECT_EQ(decide_refresh(held, {1, 2}, kUnitMin, 1100, 1300), kReloadAll);
    const std::map<int, int> nothing;
    const HeldWindow empty{nothing, kUnitSec, times};
    EXPECT_EQ(decide_refresh(empty, {1, 2}, kUnitSec, 1100, 1300), kReloadAll);
}

TEST(SampleUnit, FollowsTheWindowLength)
{
    // Units switch just past 43210 (seconds to minutes) and just past 2592010 (minutes to hours).
    // Both boundary values keep the smaller unit.
    const std::pair<qint64, QString> cases[] = {
        {10, kUnitSec},       {43200, kUnitSec},      {43210, kUnitSec},
        {43211, kUnitMin},    {86400, kUnitMin},      {2592000, kUnitMin},
        {2592010, kUnitMin},  {2592011, kUnitHour},   {5184000, kUnitHour}};
    for (const auto& [duration, unit] : cases)
        EXPECT_EQ(sample_unit_for(duration), unit) << duration;
}

// The grid a unit's read lays its rows on, which a right extension's kept rows start on.
TEST(SampleUnit, GridStepOfTheTableItReads)
{
    // The string "day" gets step 1, the same as seconds.
    const std::pair<QString, qint64> cases[] = {
        {kUnitSec, 1}, {kUnitMin, 60}, {kUnitHour, 3600}, {QStringLiteral("day"), 1}};
    for (const auto& [unit, step] : cases)
        EXPECT_EQ(grid_step_of(unit), step) << unit.toStdString();
}

TEST(DisplayedTags, UsedRowsOnceInAscendingOrder)
{
    std::vector<TableDatum> rows(MAXLINE);
    EXPECT_TRUE(displayed_tag_ids(rows).empty());
    rows[0].DBID = 7;
    rows[2].DBID = 3;
    rows[5].DBID = 7;
    // A DBID of 0 counts as used, while a fresh vector reports nothing, so default rows carry some
    // other value. Tag 7 appears twice but is listed once.
    rows[9].DBID = 0;
    EXPECT_EQ(displayed_tag_ids(rows), (std::vector<qint64>{0, 3, 7}));
}

TEST(ColumnMap, PositionOfEachTag)
{
    // Positions follow the list order. same_tag_set ignores order but not content.
    EXPECT_EQ(column_map({3, 5, 9}), (std::map<int, int>{{3, 0}, {5, 1}, {9, 2}}));
    EXPECT_TRUE(column_map({}).empty());
    EXPECT_TRUE(same_tag_set({3, 5}, {5, 3}));
    EXPECT_FALSE(same_tag_set({3, 5}, {3, 6}));
}

}  // namespace
