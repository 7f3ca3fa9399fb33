// nan_forward_fill_1d_inplace: arrays and matrix columns, filled in place.

#include "shared/series_load.h"
#include "test_series_load_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

using seriestest::sameFloats;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();
// Using NaN as the first fill value leaves leading NaNs as NaN, as the DefaultFill cases show.
const double DefaultFill = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(NanForwardFill, Cases)
{
    // Each case gives an input array, the value that replaces NaNs before the first real value,
    // and the array expected after filling in place. Inf and -Inf are not NaN, so they are carried
    // forward like any other value.
    struct Case {
        std::vector<float> in;
        double firstFill;
        std::vector<float> want;
    } cases[] = {
        {{}, 0.0, {}},
        {{1, 2, 3}, 0.0, {1, 2, 3}},
        {{NaN, NaN, NaN}, 0.0, {0, 0, 0}},
        {{NaN, NaN, NaN}, DefaultFill, {NaN, NaN, NaN}},
        {{NaN, NaN, 3, NaN, 5, NaN}, 0.0, {0, 0, 3, 3, 5, 5}},
        {{NaN, NaN, 3, NaN, 5, NaN}, DefaultFill, {NaN, NaN, 3, 3, 5, 5}},
        {{1, NaN, NaN}, 0.0, {1, 1, 1}},
        {{1, NaN, NaN}, 9.0, {1, 1, 1}},
        {{1, NaN, NaN}, DefaultFill, {1, 1, 1}},
        {{NaN, Inf, NaN}, 7.0, {7, Inf, Inf}},
        {{NaN, -Inf, NaN, 2}, 7.0, {7, -Inf, -Inf, 2}},
        {{NaN, 4}, 0.1, {0.1f, 4}},  // the first fill value is rounded to float
        {{NaN}, 1e300, {Inf}},
    };
    // The case is taken by non-const reference because the call rewrites c.in, which is then
    // compared.
    for (auto& c : cases) {
        nan_forward_fill_1d_inplace(c.in, c.firstFill);
        // sameFloats counts NaN as equal to NaN, so expected NaN cells match. The message shows
        // the first fill value, which identifies the failing case.
        EXPECT_PRED2(sameFloats, c.in, c.want) << "first fill " << c.firstFill;
    }
}

TEST(NanForwardFill, DefaultFirstFillValueIsNaN)
{
    std::vector<float> v{NaN, 2, NaN};
    // With no second argument the leading NaN stays NaN, and the 2 is still carried forward.
    nan_forward_fill_1d_inplace(v);
    EXPECT_PRED2(sameFloats, v, (std::vector<float>{NaN, 2, 2}));
}

TEST(NanForwardFill, FillsOneMatrixColumnInPlaceOnly)
{
    // The expected columns show that the cells of a new matrix read NaN.
    FloatMatrix m(4, 3);
    m.at(1, 0) = 10;
    m.at(1, 1) = 1;
    m.at(3, 1) = 3;
    m.at(0, 2) = 20;
    // Column 1 is {NaN, 1, NaN, 3}. The leading NaN takes -5, and row 2 takes the 1 from row 1,
    // which gives {-5, 1, 1, 3}.
    nan_forward_fill_1d_inplace(mutableColumnOf(m, 1), -5.0);
    EXPECT_EQ(m.rows(), 4u);
    EXPECT_EQ(m.cols(), 3u);
    EXPECT_PRED2(sameFloats, columnOf(m, 1).toVector(), (std::vector<float>{-5, 1, 1, 3}));
    // Columns 0 and 2 keep their NaNs, so only the cells of the viewed column are written.
    EXPECT_PRED2(sameFloats, columnOf(m, 0).toVector(), (std::vector<float>{NaN, 10, NaN, NaN}));
    EXPECT_PRED2(sameFloats, columnOf(m, 2).toVector(), (std::vector<float>{20, NaN, NaN, NaN}));
}

TEST(NanForwardFill, ArrayWithoutNaNIsOnlyRead)
{
    // On a read-only page any write would end the test program.
    const long page = sysconf(_SC_PAGESIZE);
    // One anonymous page is mapped writable, so it can be filled before it is locked.
    void* mem = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    float* cells = static_cast<float*>(mem);
    for (int i = 0; i < 12; ++i)
        cells[i] = static_cast<float>(i);
    // Inf is not NaN, so it must not cause a write either.
    cells[5] = Inf;
    // From here any store to the page faults.
    ASSERT_EQ(mprotect(mem, static_cast<std::size_t>(page), PROT_READ), 0);
    nan_forward_fill_1d_inplace(MutableColumnView(cells + 1, 4, 3), 0.0);  // strided, no NaN
    nan_forward_fill_1d_inplace(MutableColumnView(cells, 0, 1), 0.0);      // empty
    // The program reaching this line shows that neither call wrote. The cell still holds what was
    // stored before the page was locked.
    EXPECT_EQ(cells[4], 4.0f);
    munmap(mem, static_cast<std::size_t>(page));
}
