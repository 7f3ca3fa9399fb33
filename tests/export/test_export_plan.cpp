// The export's pure parts: block plan, chunks, progress, gap fill with carried values, thinning,
// column assembly.
#include "export/export_constants.h"
#include "export/export_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

using namespace csv_export;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kOffset = 8 * 3600;

// Builds an instant from whole seconds, stored as microseconds: at(1753200000) gives epoch_us
// 1753200000000000 with the default offset of 28800 seconds.
vontrel::AwareDateTime at(qint64 sec, int offset = kOffset) { return {sec * 1000000, offset}; }

// Turns blocks back into whole-second (start, end) pairs by integer division, so the cases below
// can be written in seconds.
std::vector<std::pair<qint64, qint64>> secondsOf(const std::vector<TimeBlock>& blocks)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (const TimeBlock& b : blocks)
        out.emplace_back(b.start.epoch_us / 1000000, b.end.epoch_us / 1000000);
    return out;
}

// Copies `values` in data() order; the tests lay them out one row per source line, and the
// expected matrices match that reading.
FloatMatrix matrix(std::size_t rows, std::size_t cols, const std::vector<float>& values)
{
    FloatMatrix m(rows, cols);
    for (std::size_t i = 0; i < values.size(); ++i)
        m.data()[i] = values[i];
    return m;
}

}  // namespace

TEST(TimeBlocks, CoverEverySecondOnceInBlocksOfTwoHours)
{
    const qint64 S = 1753200000;
    struct Case {
        qint64 start, end;
        std::vector<std::pair<qint64, qint64>> blocks;
    };
    // Both bounds are inclusive: S..S+7200 is 7201 seconds and stays one block, while S..S+7201
    // gives a first block of 7200 seconds ending at S+7199 and a last block S+7200..S+7201. So
    // only the last block may reach 7201 seconds.
    const Case cases[] = {
        {S, S + 7200, {{S, S + 7200}}},                          // one block of 7201 seconds
        {S, S + 7201, {{S, S + 7199}, {S + 7200, S + 7201}}},    // a last block of two seconds
        {S, S + 7199, {{S, S + 7199}}},
        {S, S + 1, {{S, S + 1}}},
        {S, S + 14400, {{S, S + 7199}, {S + 7200, S + 14400}}},
        {S, S, {}},                                               // start equal to end
        {S, S - 10, {}},                                          // end before start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start - S << ".." << c.end - S);
        EXPECT_EQ(secondsOf(time_blocks(at(c.start), at(c.end), MAX_TIME_INTERVAL.count())),
                  c.blocks);
    }
}

TEST(TimeBlocks, OneDayIsTwelveBlocksAndBoundsKeepTheStartOffset)
{
    const qint64 S = 1753200000;
    // Eleven blocks of 7200 seconds cover S..S+79199; the twelfth runs S+79200..S+86400 inclusive,
    // 7201 seconds.
    const auto blocks = time_blocks(at(S), at(S + 86400), 7200);
    ASSERT_EQ(blocks.size(), 12u);
    qint64 covered = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].start.epoch_us, (S + 7200 * static_cast<qint64>(i)) * 1000000);
        EXPECT_EQ(blocks[i].start.offset_sec, kOffset);
        EXPECT_EQ(blocks[i].end.offset_sec, kOffset);
        // Counting each block inclusively (+1) sums to 86401 only if the blocks neither overlap
        // nor leave a second out.
        covered += (blocks[i].end.epoch_us - blocks[i].start.epoch_us) / 1000000 + 1;
    }
    EXPECT_EQ(covered, 86401);
    EXPECT_EQ(blocks.back().end.epoch_us, (S + 86400) * 1000000);
}

TEST(IdChunks, DistinctIdsInSlicesOfSixteen)
{
    std::vector<qint64> seventeen;
    for (qint64 id = 1; id <= 17; ++id)
        seventeen.push_back(id);
    // With 17 ids and the chunk-size constant, the expectations are one full slice of 16 and a
    // last slice holding only 17.
    const auto chunks = id_chunks(seventeen, MAX_DBID_CHUNK_SIZE);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size(), 16u);
    EXPECT_EQ(chunks[1], std::vector<qint64>{17});

    EXPECT_TRUE(id_chunks({}, 16).empty());
    EXPECT_EQ(id_chunks({1, 2, 3, 4}, 2), (std::vector<std::vector<qint64>>{{1, 2}, {3, 4}}));
    // Duplicates are dropped, and the first occurrence keeps its place.
    EXPECT_EQ(distinct_ids({3, 1, 3, 2, 1}), (std::vector<qint64>{3, 1, 2}));
}

TEST(Progress, RoundsDown)
{
    std::vector<int> day;
    for (int block = 1; block <= 12; ++block)
        day.push_back(progress_percent(block, 12));
    // The percentage truncates: block 1 of 12 is 8.33, written as 8; block 7 is 58.3, written as
    // 58.
    EXPECT_EQ(day, (std::vector<int>{8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100}));
    EXPECT_EQ(progress_percent(1, 3), 33);
    EXPECT_EQ(progress_percent(2, 3), 66);
}

TEST(FillGaps, StartsFromTheCarriedValueAndCarriesTheLastSecond)
{
    // Columns: tag 5 with a gap and a late first value, tag 6 without any value, tag 7 full.
    FloatMatrix data = matrix(4, 3, {NaN, NaN, 1.0f,   //
                                     2.0f, NaN, 2.0f,  //
                                     NaN, NaN, 3.0f,   //
                                     NaN, NaN, 4.0f});
    // `carried` holds each tag's value from before this block. Leading NaNs take it (tag 5, row 0
    // becomes 0.0), later NaNs take the last value above them (2.0), and an all-NaN column stays
    // at 9.5. After the call, each tag holds its column's last row.
    std::map<qint64, double> carried{{5, 0.0}, {6, 9.5}, {7, 0.0}};
    fill_gaps_and_carry(data, {5, 6, 7}, carried);
    EXPECT_EQ(data, matrix(4, 3, {0.0f, 9.5f, 1.0f,  //
                                  2.0f, 9.5f, 2.0f,  //
                                  2.0f, 9.5f, 3.0f,  //
                                  2.0f, 9.5f, 4.0f}));
    EXPECT_EQ(carried, (std::map<qint64, double>{{5, 2.0}, {6, 9.5}, {7, 4.0}}));

    // No rows: nothing to fill, the carried values stay.
    FloatMatrix empty(0, 1);
    fill_gaps_and_carry(empty, {5}, carried);
    EXPECT_EQ(carried.at(5), 2.0);

    FloatMatrix unknown(1, 1);
    // A column whose tag is absent from `carried` throws rather than being given a default.
    EXPECT_THROW(fill_gaps_and_carry(unknown, {99}, carried), std::out_of_range);
}

TEST(KeepSampledRows, KeepsEpochMultiplesOfTheStep)
{
    struct Case {
        qint64 step;
        std::vector<qint64> kept;
    };
    const std::vector<qint64> times{-120, -90, -60, -30, 0, 30, 60, 90, 120};
    // A row is kept when its time is a multiple of the step, negatives included: -90 is a multiple
    // of 90. A step of 1000 keeps only 0, and steps of 1, 0 or below keep every row.
    const Case cases[] = {
        {60, {-120, -60, 0, 60, 120}},
        {90, {-90, 0, 90}},
        {1, times},
        {0, times},   // no thinning, no division
        {-5, times},
        {1000, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The columns hold t and -t, so the checks prove each kept value stays with its time.
        SeriesResult rows{times, FloatMatrix(times.size(), 2)};
        for (std::size_t r = 0; r < times.size(); ++r) {
            rows.values.at(r, 0) = static_cast<float>(times[r]);
            rows.values.at(r, 1) = static_cast<float>(-times[r]);
        }
        keep_sampled_rows(rows, c.step);
        EXPECT_EQ(rows.times, c.kept);
        ASSERT_EQ(rows.values.rows(), c.kept.size());
        ASSERT_EQ(rows.values.cols(), 2u);
        for (std::size_t r = 0; r < c.kept.size(); ++r) {
            EXPECT_EQ(rows.values.at(r, 0), static_cast<float>(c.kept[r]));
            EXPECT_EQ(rows.values.at(r, 1), static_cast<float>(-c.kept[r]));
        }
    }
}

TEST(AssembleBlock, PutsColumnsInFileOrderWithRepeatsAndGaps)
{
    const std::map<qint64, std::vector<float>> columns{{1, {1.0f, 2.0f}}, {2, {5.0f, 6.0f}}};
    // Each file column looks up its id: id 2 fills columns 0 and 3, and id 3 has no entry, so
    // column 1 is NaN.
    const FloatMatrix block = assemble_block({2, 3, 1, 2}, 2, columns);
    ASSERT_EQ(block.cols(), 4u);
    EXPECT_EQ(block, matrix(2, 4, {5.0f, NaN, 1.0f, 5.0f,  //
                                   6.0f, NaN, 2.0f, 6.0f}));
}
