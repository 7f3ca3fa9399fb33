/*
 * Tests the series merges that splice freshly queried rows onto a held window of stamps and its
 * float matrix. It also tests the helpers that pick each displayed row's newest value. Each
 * parameterised merge case builds held and fresh grids, runs merge_right, merge_left or cut_out,
 * and checks two things: the stamps must match the expected grid, and a cell must hold the query's
 * value exactly when its stamp is in the fresh grid. RightMergeInPlace checks that the in-place
 * variant either equals the new join or leaves its inputs unchanged.
 */
#include "acquisition/current_values.h"
#include "acquisition/series_merge.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace acquisition;

namespace {

struct Grid {
    qint64 first;
    qint64 last;
    qint64 step;
};

// Inclusive of last. A grid with last below first, such as {100, 99, 1}, is empty and stands for
// nothing held.
std::vector<qint64> stamps(Grid g)
{
    std::vector<qint64> out;
    for (qint64 t = g.first; t <= g.last; t += g.step)
        out.push_back(t);
    return out;
}

// Held values t*10 + c, fresh values t*10 + c + 0.5: every row tells where it came from.
float heldValue(qint64 t, std::size_t c) { return static_cast<float>(t * 10 + c); }
// For the stamps used here both stay well below 2^23 (at most 396002.5), so floats hold them
// exactly and EXPECT_EQ can compare them.
float freshValue(qint64 t, std::size_t c) { return heldValue(t, c) + 0.5f; }

FloatMatrix valuesFor(const std::vector<qint64>& times, std::size_t cols, bool fresh)
{
    FloatMatrix m(times.size(), cols);
    for (std::size_t r = 0; r < times.size(); ++r)
        for (std::size_t c = 0; c < cols; ++c)
            m.at(r, c) = fresh ? freshValue(times[r], c) : heldValue(times[r], c);
    return m;
}

enum class Merge { Right, Left, Cut };

struct MergeCase {
    const char* name;
    Merge merge;
    Grid held;
    qint64 start;
    qint64 end;
    std::optional<Grid> fresh;    // none: no query (cut-out) or an empty result
    std::optional<Grid> expected; // none: no rows
};

class Merges : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merges, JoinWithoutGapOrRepeat)
{
    const MergeCase& c = GetParam();
    constexpr std::size_t cols = 3;
    const auto heldTimes = stamps(c.held);
    const FloatMatrix heldValues = valuesFor(heldTimes, cols, false);
    const auto freshTimes = c.fresh ? stamps(*c.fresh) : std::vector<qint64>{};
    const FloatMatrix freshValues = valuesFor(freshTimes, cols, true);

    SeriesResult out;
    switch (c.merge) {
    case Merge::Right:
        out = merge_right(heldTimes, heldValues, c.start, c.held.step, freshTimes, freshValues);
        break;
    case Merge::Left:
        out = merge_left(heldTimes, heldValues, c.end, freshTimes, freshValues);
        break;
    case Merge::Cut:
        out = cut_out(heldTimes, heldValues, c.start, c.end);
        break;
    }

    const auto expectedTimes = c.expected ? stamps(*c.expected) : std::vector<qint64>{};
    ASSERT_EQ(out.times, expectedTimes) << c.name;
    ASSERT_EQ(out.values.rows(), expectedTimes.size()) << c.name;
    ASSERT_EQ(out.values.cols(), cols) << c.name;
    for (std::size_t r = 0; r < out.times.size(); ++r) {
        const qint64 t = out.times[r];
        // A stamp present in both grids must carry the fresh value, which shows the join replaced
        // held rows rather than repeating them.
        const bool fromQuery =
            std::find(freshTimes.begin(), freshTimes.end(), t) != freshTimes.end();
        for (std::size_t col = 0; col < cols; ++col)
            EXPECT_EQ(out.values.at(r, col), fromQuery ? freshValue(t, col) : heldValue(t, col))
                << c.name << " stamp " << t << " column " << col;
    }
}

// Right: held 100..120 has 116 as its fifth-newest stamp, so start 105 keeps held 105..115 and
// takes 116..130 from the query. An empty result keeps 105..115 alone. On a coarse grid the kept
// part starts at the bucket holding start, so 130 keeps from 120 and 7300 from 7200. A start past
// the fifth-newest stamp (1000 against 960) keeps no held rows. Left: held rows after the query
// are kept through the first held stamp not below end, so end 700 keeps through 720. A cut-out
// starts at the first stamp not below start, so 130 gives 180, not 120.
INSTANTIATE_TEST_SUITE_P(
    Cases, Merges,
    ::testing::Values(
        // Right: the five newest held rows come back from the query.
        MergeCase{"right, seconds", Merge::Right, {100, 120, 1}, 105, 130, Grid{116, 130, 1},
                  Grid{105, 130, 1}},
        // A minute or hour window keeps the bucket its start falls in, as a full read does.
        MergeCase{"right, minute window starting inside a bucket", Merge::Right, {0, 1200, 60},
                  130, 1290, Grid{960, 1260, 60}, Grid{120, 1260, 60}},
        MergeCase{"right, minute window starting on a bucket", Merge::Right, {0, 1200, 60}, 180,
                  1290, Grid{960, 1260, 60}, Grid{180, 1260, 60}},
        MergeCase{"right, hour window starting inside a bucket", Merge::Right, {0, 36000, 3600},
                  7300, 39700, Grid{21600, 39600, 3600}, Grid{7200, 39600, 3600}},
        MergeCase{"right, start past the sixth-newest minute", Merge::Right, {0, 1200, 60}, 1000,
                  1500, Grid{960, 1500, 60}, Grid{960, 1500, 60}},
        MergeCase{"right, start past every held stamp", Merge::Right, {100, 120, 1}, 500, 530,
                  Grid{116, 130, 1}, Grid{116, 130, 1}},
        MergeCase{"right, fewer than five held", Merge::Right, {100, 102, 1}, 100, 110,
                  Grid{100, 110, 1}, Grid{100, 110, 1}},
        MergeCase{"right, nothing held", Merge::Right, {100, 99, 1}, 100, 110, Grid{100, 110, 1},
                  Grid{100, 110, 1}},
        MergeCase{"right, empty result", Merge::Right, {100, 120, 1}, 105, 130, std::nullopt,
                  Grid{105, 115, 1}},
        // Left: the query's last row stands for held row 0.
        MergeCase{"left, seconds", Merge::Left, {100, 120, 1}, 90, 110, Grid{90, 100, 1},
                  Grid{90, 110, 1}},
        MergeCase{"left, end past every held stamp", Merge::Left, {100, 120, 1}, 90, 500,
                  Grid{90, 100, 1}, Grid{90, 120, 1}},
        MergeCase{"left, end between minute stamps", Merge::Left, {600, 1200, 60}, 0, 700,
                  Grid{0, 600, 60}, Grid{0, 720, 60}},
        MergeCase{"left, nothing held", Merge::Left, {100, 99, 1}, 90, 110, Grid{90, 100, 1},
                  Grid{90, 100, 1}},
        MergeCase{"left, one held stamp", Merge::Left, {100, 100, 1}, 90, 110, Grid{90, 100, 1},
                  Grid{90, 100, 1}},
        // Cut-out: both ends included, on a coarse grid up to the first stamp past the end.
        MergeCase{"cut, seconds", Merge::Cut, {100, 120, 1}, 105, 112, std::nullopt,
                  Grid{105, 112, 1}},
        MergeCase{"cut, minutes", Merge::Cut, {0, 1200, 60}, 130, 590, std::nullopt,
                  Grid{180, 600, 60}},
        MergeCase{"cut, end past every held stamp", Merge::Cut, {100, 120, 1}, 110, 200,
                  std::nullopt, Grid{110, 120, 1}},
        MergeCase{"cut, start past every held stamp", Merge::Cut, {100, 120, 1}, 200, 300,
                  std::nullopt, std::nullopt},
        MergeCase{"cut, nothing held", Merge::Cut, {100, 99, 1}, 100, 110, std::nullopt,
                  std::nullopt}),
    [](const auto& info) { return caseNameOf(info); });

struct InPlaceCase {
    const char* name;
    Grid held;
    qint64 start;
    Grid fresh;
    bool inPlace;  // the row count stays
};

class RightMergeInPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(RightMergeInPlace, SameAsANewJoinOrUntouched)
{
    const InPlaceCase& c = GetParam();
    auto times = stamps(c.held);
    FloatMatrix values = valuesFor(times, 2, false);
    const auto freshTimes = stamps(c.fresh);
    const FloatMatrix freshValues = valuesFor(freshTimes, 2, true);
    const SeriesResult joined =
        merge_right(times, values, c.start, c.held.step, freshTimes, freshValues);
    // Copies are taken after merge_right, so the else branch checks that a refused in-place merge
    // changed nothing.
    const auto heldTimes = times;
    const FloatMatrix heldValues = values;

    ASSERT_EQ(merge_right_in_place(times, values, c.start, c.held.step, freshTimes, freshValues),
              c.inPlace);
    if (c.inPlace) {
        EXPECT_EQ(times, joined.times);
        EXPECT_EQ(values, joined.values);
    } else {
        EXPECT_EQ(times, heldTimes);
        EXPECT_EQ(values, heldValues);
    }
}

// A merge is in place only when the row count stays the same. Held 100..120 has 21 rows: start 101
// keeps 101..115 (15), and six fresh rows make 21 again. Start 100 with fresh 116..125 makes 26,
// and start 110 makes 12. With minutes, 0..1200 also holds 21 rows, and start 1000 keeps none: ten
// fresh rows are refused, while twenty-one (960..2160) succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RightMergeInPlace,
    ::testing::Values(InPlaceCase{"one second on", {100, 120, 1}, 101, {116, 121, 1}, true},
                      InPlaceCase{"three seconds on", {100, 120, 1}, 103, {116, 123, 1}, true},
                      InPlaceCase{"same window", {100, 120, 1}, 100, {116, 120, 1}, true},
                      InPlaceCase{"window grows", {100, 120, 1}, 100, {116, 125, 1}, false},
                      InPlaceCase{"window shrinks", {100, 120, 1}, 110, {116, 121, 1}, false},
                      InPlaceCase{"minute tick inside the first bucket", {120, 1320, 60}, 150,
                                  {1080, 1320, 60}, true},
                      InPlaceCase{"nothing kept", {0, 1200, 60}, 1000, {960, 1500, 60}, false},
                      InPlaceCase{"nothing kept, as many new", {0, 1200, 60}, 1000, {960, 2160, 60},
                                  true},
                      InPlaceCase{"fewer than five held", {100, 102, 1}, 100, {100, 102, 1},
                                  true}),
    [](const auto& info) { return caseNameOf(info); });

TEST(LowerBound, FirstStampNotLess)
{
    const std::vector<qint64> times{0, 60, 120};
    EXPECT_EQ(lower_bound_index(times, -5), 0u);
    EXPECT_EQ(lower_bound_index(times, 60), 1u);
    EXPECT_EQ(lower_bound_index(times, 61), 2u);
    // This is the index of the first stamp not below the value. Past every stamp, or on an empty
    // vector, it is the size.
    EXPECT_EQ(lower_bound_index(times, 121), 3u);
    EXPECT_EQ(lower_bound_index({}, 1), 0u);
}

const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(NewestValue, LastValueThatIsNotNaN)
{
    // The expectations rely on a new FloatMatrix holding NaN. Column 0's newest non-NaN is then
    // row 2's 3, and column 1 has none.
    FloatMatrix m(4, 2);
    m.at(0, 0) = 1;
    m.at(2, 0) = 3;
    EXPECT_EQ(newest_value(columnOf(m, 0)), 3.0);
    EXPECT_TRUE(std::isnan(newest_value(columnOf(m, 1))));
    // A column index past the matrix and an empty ColumnView both give NaN.
    EXPECT_TRUE(std::isnan(newest_value(columnOf(m, 5))));
    EXPECT_TRUE(std::isnan(newest_value(ColumnView())));
}

TEST(NewestValue, EachRowFromItsTagsColumn)
{
    std::vector<TableDatum> rows(MAXLINE);
    rows[0].DBID = 7;   // column 1
    rows[1].DBID = 3;   // column 0, all NaN
    rows[2].DBID = 9;   // not queried
    rows[3].DBID = 11;  // mapped beyond the matrix
    rows[4].DBID = 7;   // shown twice
    rows[5].Current = 42.0;  // empty row
    FloatMatrix m(3, 2, nan);
    m.at(0, 1) = 1.5f;
    m.at(1, 1) = 2.5f;
    // Tag 3 maps to an all-NaN column, tag 9 has no column and tag 11 maps past the two columns,
    // so all three get NaN. The unused row 5 also gets NaN, replacing its earlier 42. Tag 7's
    // newest value is row 1's 2.5, not row 0's 1.5, and both rows showing it get 2.5.
    set_newest_values(rows, {{3, 0}, {7, 1}, {11, 2}}, m);
    EXPECT_EQ(rows[0].Current, 2.5);
    EXPECT_TRUE(std::isnan(rows[1].Current));
    EXPECT_TRUE(std::isnan(rows[2].Current));
    EXPECT_TRUE(std::isnan(rows[3].Current));
    EXPECT_EQ(rows[4].Current, 2.5);
    EXPECT_TRUE(std::isnan(rows[5].Current));

    clear_current_values(rows);
    for (const TableDatum& row : rows)
        EXPECT_TRUE(std::isnan(row.Current));
}

}  // namespace
