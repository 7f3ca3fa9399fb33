/*
 * Covers the table's rules with no widget shown: how many decimals a row's values get from the
 * span between its limits, the texts of values, numbers and limits, how two limit texts become an
 * accepted pair or an error, how leftover width is split between the two flexible columns, the
 * auto-scale range of a column of samples, and row operations such as neighbour search, clearing,
 * deleting and swapping. Each test is table-driven and names the failing case in its message.
 */
#include "table/auto_scale.h"
#include "table/column_widths.h"
#include "table/limit_entry.h"
#include "table/line_style_combo.h"
#include "table/row_ops.h"
#include "table/value_format.h"

#include "table_test_support.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TableValueText, DecimalsFollowTheLimitSpan)
{
    struct Case {
        double upper, lower;
        int decimals;
    };
    // The span is the distance between the limits: up to 1 gives six decimals, each further power
    // of ten up to 1000 one fewer, and any span past 1000 two. Reversed limits (0, 100) count like
    // (100, 0), a zero or NaN span gives six and an infinite span two.
    const Case cases[] = {
        {100.0, 0.0, 4}, {1000.0, 0.0, 3}, {1000.5, 0.0, 2},  {2000.0, 0.0, 2}, {100.5, 0.0, 3},
        {10.0, 0.0, 5},  {10.5, 0.0, 4},   {1.0, 0.0, 6},     {1.5, 0.0, 5},    {0.0, 100.0, 4},
        {5.0, 5.0, 6},   {kNaN, 0.0, 6},   {0.0, -1000.5, 2}, {kInf, 0.0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table_text::decimalsForSpan(c.upper, c.lower), c.decimals)
            << c.upper << " .. " << c.lower;
}

TEST(TableValueText, ValuesInTheirRowsFormat)
{
    struct Case {
        double value, upper, lower;
        const char* text;
    };
    // 2.675 is stored a little below 2.675 in binary, so two decimals give 2.67. -0.00001 keeps
    // its minus sign after rounding, NaN is written as a dash, and equal limits give the
    // six-decimal format.
    const Case cases[] = {
        {12.3456789, 100.0, 0.0, "12.3457"},
        {1234.5678, 2000.0, 0.0, "1234.57"},
        {-0.00001, 100.0, 0.0, "-0.0000"},
        {2.675, 2000.0, 0.0, "2.67"},
        {1234567.0, 5000.0, 0.0, "1234567.00"},
        {kNaN, 100.0, 0.0, "-"},
        {kInf, 100.0, 0.0, "inf"},
        {-kInf, 100.0, 0.0, "-inf"},
        {0.5, 0.0, 0.0, "0.500000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table_text::rowValueText(c.value, c.upper, c.lower), QString::fromLatin1(c.text))
            << c.value;
}

TEST(TableValueText, NumberAndLimitTexts)
{
    // numberText writes 100 with one decimal and switches to exponent form for 0.00001.
    EXPECT_EQ(table_text::numberText(100.0), "100.0");
    EXPECT_EQ(table_text::numberText(0.00001), "1e-05");
    EXPECT_EQ(table_text::numberText(-3.25), "-3.25");
    EXPECT_EQ(table_text::limitCellText(100.0), "100.0000");
    EXPECT_EQ(table_text::limitCellText(-0.5), "-0.5000");
    EXPECT_EQ(table_text::limitCellText(12.34567), "12.3457");
    // Ties and negative zero as QString::number(value, 'f', 4) writes them: the cell is read
    // back, so the stored limit follows the text.
    const std::pair<double, const char*> ties[] = {
        {0.03125, "0.0313"}, {1.15625, "1.1563"}, {-0.03125, "-0.0313"}, {-0.0, "0.0000"}};
    // 0.03125 and 1.15625 are exact in binary, so these are true ties, and each rounds away from
    // zero; negative zero loses its sign.
    for (const auto& [value, text] : ties)
        EXPECT_EQ(table_text::limitCellText(value), text) << value;
    // Menu texts use three decimals.
    EXPECT_EQ(table_text::menuLimitText(-12.3456), "-12.346");
    EXPECT_EQ(table_text::menuLimitText(0.0), "0.000");
}

TEST(TableLimitEntry, TextsToLimits)
{
    using Outcome = table_limits::LimitEntry::Outcome;
    struct Case {
        const char* upper;
        const char* lower;
        Outcome outcome;
        double upperValue, lowerValue;
    };
    // Accepted texts may carry surrounding blanks, an exponent, a bare leading or trailing point,
    // a plus sign, Infinity, or single underscores between digits. Equal limits, upper below
    // lower, or NaN on either side are Unordered; an empty text is Incomplete; doubled, leading or
    // trailing underscores and a decimal comma are NotANumber.
    const Case cases[] = {
        {"200", "100", Outcome::Accepted, 200.0, 100.0},
        {" 2.5 ", "1", Outcome::Accepted, 2.5, 1.0},
        {"1e3", "-1E-1", Outcome::Accepted, 1000.0, -0.1},
        {"1.", ".5", Outcome::Accepted, 1.0, 0.5},
        {"1_000", "+0", Outcome::Accepted, 1000.0, 0.0},
        {"1_000.2_5", "0", Outcome::Accepted, 1000.25, 0.0},
        {"Infinity", "0", Outcome::Accepted, kInf, 0.0},
        {"50", "50", Outcome::Unordered, 0, 0},
        {"10", "20", Outcome::Unordered, 0, 0},
        {"nan", "0", Outcome::Unordered, 0, 0},
        {"100", "NaN", Outcome::Unordered, 0, 0},
        {"", "0", Outcome::Incomplete, 0, 0},
        {"100", "", Outcome::Incomplete, 0, 0},
        {"abc", "0", Outcome::NotANumber, 0, 0},
        {"1__000", "0", Outcome::NotANumber, 0, 0},
        {"_1", "0", Outcome::NotANumber, 0, 0},
        {"1_", "0", Outcome::NotANumber, 0, 0},
        {"1,5", "0", Outcome::NotANumber, 0, 0},
        {"100", "low", Outcome::NotANumber, 0, 0},
    };
    for (const Case& c : cases) {
        const auto entry = table_limits::evaluateLimitTexts(QString::fromLatin1(c.upper),
                                                            QString::fromLatin1(c.lower));
        EXPECT_EQ(entry.outcome, c.outcome) << c.upper << " / " << c.lower;
        // Values are compared only when both outcomes are Accepted, so a wrong outcome is reported
        // once, by the check above.
        if (c.outcome == Outcome::Accepted && entry.outcome == Outcome::Accepted) {
            EXPECT_EQ(entry.upper, c.upperValue) << c.upper;
            EXPECT_EQ(entry.lower, c.lowerValue) << c.lower;
        }
    }
}

TEST(TableLimitEntry, ErrorQuotesTheUpperTextFirst)
{
    // With both texts bad, the message quotes the upper one; with only the lower bad, the lower
    // one.
    const auto both =
        table_limits::evaluateLimitTexts(QStringLiteral("abc"), QStringLiteral("xyz"));
    EXPECT_EQ(both.error, "could not convert string to float: 'abc'");
    const auto lower = table_limits::evaluateLimitTexts(QStringLiteral("1"), QStringLiteral("xyz"));
    EXPECT_EQ(lower.error, "could not convert string to float: 'xyz'");
}

TEST(TableColumnWidths, FlexColumnsShareTheRemainingSpace)
{
    struct Case {
        int viewport, fixedTotal, currentFlex;
        bool userResized;
        bool shared;
        int tag, desc;
    };
    // Remaining space is viewport minus fixedTotal and must exceed 100 to be shared. With
    // userResized set, sharing waits until currentFlex is no more than the remaining space: 301
    // against 1440 - 1140 = 300 is kept, 300 is shared. The odd pixel of 301 goes to the
    // description.
    const Case cases[] = {
        {1240, 1140, 200, false, false, 0, 0},   // remaining 100: kept
        {1241, 1140, 200, false, true, 50, 51},  // 101: odd pixel to the description
        {1440, 1140, 0, false, true, 150, 150},  {1441, 1140, 200, false, true, 150, 151},
        {1000, 1140, 200, false, false, 0, 0},    // negative remaining
        {1440, 1140, 301, true, false, 0, 0},     // manual widths still too wide
        {1440, 1140, 300, true, true, 150, 150},  // manual widths fit again
        {1440, 1140, 40, true, true, 150, 150},   // narrowed by hand: shared again
    };
    for (const Case& c : cases) {
        const auto widths =
            table_widths::sharedFlexWidths(c.viewport, c.fixedTotal, c.currentFlex, c.userResized);
        ASSERT_EQ(widths.has_value(), c.shared) << c.viewport << " " << c.currentFlex;
        if (widths) {
            EXPECT_EQ(widths->tag_name, c.tag);
            EXPECT_EQ(widths->description, c.desc);
        }
    }
}

// Wraps a float vector as a column for autoScaleRange, passing d, s and e through unchanged.
std::optional<table_scale::LimitRange> scale(const std::vector<float>& data, int d, int s, int e)
{
    return table_scale::autoScaleRange(ColumnView(data.data(), data.size(), 1), d, s, e);
}

std::vector<float> zeroToTen()
{
    std::vector<float> v;
    for (int i = 0; i <= 10; ++i)
        v.push_back(static_cast<float>(i));
    return v;
}

TEST(TableAutoScale, DataFillTheChosenBand)
{
    struct Case {
        int d, s, e;
        double lower, upper;
    };
    // With d, s and e all 1, the samples 0 to 10 get 0.5, five percent of their span, added on
    // each side; the other rows pin the ranges that other band choices give.
    const Case cases[] = {
        {1, 1, 1, -0.5, 10.5}, {2, 1, 1, -11.0, 11.0}, {2, 2, 2, -1.0, 21.0},
        {4, 4, 4, -2.0, 42.0}, {4, 1, 1, -32.0, 12.0}, {3, 2, 2, -11.5, 21.5},
    };
    for (const Case& c : cases) {
        const auto range = scale(zeroToTen(), c.d, c.s, c.e);
        ASSERT_TRUE(range);
        EXPECT_DOUBLE_EQ(range->lower, c.lower) << c.d << "/" << c.s;
        EXPECT_DOUBLE_EQ(range->upper, c.upper) << c.d << "/" << c.s;
    }
}

TEST(TableAutoScale, FlatShortAndEmptyColumns)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A flat column has no span, so it gets a margin of 1.1 either side; a column with one finite
    // value among NaNs is treated the same way.
    const auto flat = scale({7.f, 7.f, 7.f, 7.f, 7.f}, 1, 1, 1);
    ASSERT_TRUE(flat);
    EXPECT_DOUBLE_EQ(flat->lower, 7.0 - 1.1);
    EXPECT_DOUBLE_EQ(flat->upper, 7.0 + 1.1);
    const auto single = scale({nan, nan, 3.f, nan, nan}, 1, 1, 1);
    ASSERT_TRUE(single);
    EXPECT_DOUBLE_EQ(single->lower, 3.0 - 1.1);
    // Four finite samples give no range, while five entries with a single finite one do, so the
    // entry count matters and not only the valid values.
    EXPECT_FALSE(scale({1.f, 2.f, 3.f, 4.f}, 1, 1, 1));
    EXPECT_FALSE(scale({nan, nan, nan, nan, nan, nan}, 1, 1, 1));
    EXPECT_FALSE(table_scale::autoScaleRange(ColumnView(), 1, 1, 1));
}

TEST(TableAutoScale, InfinitiesAreLeftOutLikeNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> data;
        std::optional<std::pair<double, double>> range;  // lower, upper; none: nothing changes
    };
    // Infinities are dropped like NaN, so 0 to 10 still gives -0.5 to 10.5; with no finite value
    // left there is no range.
    const Case cases[] = {
        {"+inf among values", {0.f, inf, 5.f, 10.f, 2.f}, std::pair{-0.5, 10.5}},
        {"-inf among values", {0.f, -inf, 5.f, 10.f, nan}, std::pair{-0.5, 10.5}},
        {"both among values", {inf, 0.f, -inf, 10.f, inf}, std::pair{-0.5, 10.5}},
        {"one finite value", {inf, -inf, 3.f, nan, inf}, std::pair{3.0 - 1.1, 3.0 + 1.1}},
        {"all infinite", {inf, inf, -inf, inf, -inf}, std::nullopt},
        {"infinite and NaN", {inf, nan, -inf, nan, nan}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto range = scale(c.data, 1, 1, 1);
        ASSERT_EQ(range.has_value(), c.range.has_value()) << c.name;
        if (!range)
            continue;
        EXPECT_DOUBLE_EQ(range->lower, c.range->first) << c.name;
        EXPECT_DOUBLE_EQ(range->upper, c.range->second) << c.name;
    }
}

TEST(TableRows, NeighbourSearchSkipsEmptyRows)
{
    table_rows::Rows rows(MAXLINE);
    // DBID 0 counts as a tag, so only rows left at their default are skipped; here only rows 2 and
    // 9 hold tags.
    rows[2].DBID = 0;
    rows[9].DBID = 42;
    struct Case {
        int current, prev, next;
    };
    // The search never returns the current row itself: from 2 the previous is -1 and the next is
    // 9, and -1 means none was found.
    const Case cases[] = {{0, -1, 2}, {2, -1, 9}, {5, 2, 9}, {9, 2, -1}, {15, 9, -1}, {3, 2, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(table_rows::prevValidRow(rows, c.current), c.prev) << c.current;
        EXPECT_EQ(table_rows::nextValidRow(rows, c.current, MAXLINE), c.next) << c.current;
    }
    EXPECT_EQ(table_rows::nextValidRow(rows, 2, 9), -1);  // rows at or past the count don't count
}

TEST(TableRows, DeleteKeepsTheLineSettingsAndShowsTheCurve)
{
    TableDatum d;
    d.DBID = 5;
    d.TagName = QStringLiteral("P1");
    d.Description = QStringLiteral("pump");
    d.Cursor = 1.0;
    d.Current = 2.0;
    d.UpperLimit = 7.0;
    d.LowerLimit = -7.0;
    d.Show = false;
    d.Color = QStringLiteral("#123456");
    d.LineStyle = Qt::DotLine;
    d.LineWidth = 4;

    TableDatum cleared = d;
    // clearTag empties the tag fields, sets DBID to -1, the values to NaN and the limits back to
    // 100 and 0, but leaves Show, colour, style and width as they were.
    table_rows::clearTag(cleared);
    EXPECT_EQ(cleared.DBID, -1);
    EXPECT_TRUE(cleared.TagName.isEmpty());
    EXPECT_TRUE(cleared.Description.isEmpty());
    EXPECT_TRUE(std::isnan(cleared.Cursor));
    EXPECT_TRUE(std::isnan(cleared.Current));
    EXPECT_EQ(cleared.UpperLimit, 100.0);
    EXPECT_EQ(cleared.LowerLimit, 0.0);
    EXPECT_FALSE(cleared.Show);
    EXPECT_EQ(cleared.Color, "#123456");
    EXPECT_EQ(cleared.LineStyle, Qt::DotLine);
    EXPECT_EQ(cleared.LineWidth, 4);

    TableDatum deleted = d;
    // deleteRow differs by also turning Show back on.
    table_rows::deleteRow(deleted);
    EXPECT_TRUE(deleted.Show);
    EXPECT_EQ(deleted.LineWidth, 4);
}

TEST(TableRows, SwapRefusesRowsOutsideTheTable)
{
    table_rows::Rows rows(MAXLINE);
    rows[0].DBID = 1;
    // Index MAXLINE is one past the last row and -1 lies before the first; a refused swap leaves
    // the rows untouched.
    EXPECT_FALSE(table_rows::swapRows(rows, 0, MAXLINE));
    EXPECT_FALSE(table_rows::swapRows(rows, -1, 0));
    EXPECT_EQ(rows[0].DBID, 1);
    EXPECT_TRUE(table_rows::swapRows(rows, 0, 3));
    EXPECT_EQ(rows[3].DBID, 1);
}

TEST(TableRows, LineStyleIndex)
{
    // Indexes follow the combo's five entries, SolidLine first and DashDotDotLine last; styles
    // outside them give -1.
    EXPECT_EQ(table_rows::lineStyleIndex(Qt::SolidLine), 0);
    EXPECT_EQ(table_rows::lineStyleIndex(Qt::DashDotDotLine), 4);
    EXPECT_EQ(table_rows::lineStyleIndex(Qt::NoPen), -1);
    EXPECT_EQ(table_rows::lineStyleIndex(Qt::CustomDashLine), -1);
}

TEST(TableLineStylePicture, CentredWithFlooredOffsets)
{
    // (130 - 100) / 2 = 15 and (30 - 20) / 2 = 5; 95 and 19 give -2.5 and -0.5, floored to -3 and
    // -1. The rect's own origin (4, 2) is added, with the 0.5 offsets floored to 0.
    EXPECT_EQ(centredPictureOrigin(QRect(0, 0, 130, 30), QSize(100, 20)), QPoint(15, 5));
    EXPECT_EQ(centredPictureOrigin(QRect(0, 0, 95, 19), QSize(100, 20)), QPoint(-3, -1));
    EXPECT_EQ(centredPictureOrigin(QRect(4, 2, 101, 21), QSize(100, 20)), QPoint(4, 2));
}

}  // namespace
