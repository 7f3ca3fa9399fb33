// The plot's rules without a widget: value mapping, time ticks, y-scale texts, cursor reads,
// wheel steps, zoom time, hover picking, pens, dashes and themes.

#include "plot/cursor_rules.h"
#include "plot/curve_pen.h"
#include "plot/curve_values.h"
#include "plot/hover_pick.h"
#include "plot/line_runs.h"
#include "plot/plot_theme.h"
#include "plot/time_ticks.h"
#include "plot/y_scale.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Quiet NaN used to mark missing values in the cases below.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// NaN never equals itself, so two NaNs are treated as the same expected value.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// ---- Normalisation ----------------------------------------------------------------------------

TEST(PlotRules, NormalisedValue)
{
    // Values inside lower..upper map linearly to 0..100, so 25 in -50..50 gives 75. Values outside
    // give exactly -1 or 101 and are not extrapolated. With lower equal to upper, the value itself
    // gives 100. With a reversed range 10..0, 0 gives -1 while 5, 10 and 20 give 101, so
    // above-upper takes precedence over below-lower.
    struct Case {
        double v, lower, upper, expected;
    } cases[] = {
        {0, 0, 100, 0},         {100, 0, 100, 100},    {50, 0, 100, 50},
        {-0.001, 0, 100, -1},   {100.001, 0, 100, 101}, {NaN, 0, 100, NaN},
        {25, -50, 50, 75},      {4, 5, 5, -1},          {5, 5, 5, 100},
        {6, 5, 5, 101},         {0, 10, 0, -1},         {5, 10, 0, 101},
        {10, 10, 0, 101},       {20, 10, 0, 101},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(sameValue(normalised_value(c.v, c.lower, c.upper), c.expected))
            << c.v << " in " << c.lower << ".." << c.upper;
    }
}

TEST(PlotRules, NormalisedPointsFollowTheTimeStamps)
{
    FloatMatrix m(3, 2);
    // Cells left unset read back as NaN, as the gap check on row 1 shows.
    m.at(0, 1) = 10.0f;
    m.at(2, 1) = 20.0f;
    // Over 0..20, 10 becomes 50 and 20 becomes 100. The keys are the time stamps given, not the
    // row indices.
    const QVector<QCPGraphData> points =
        normalised_points({100, 101, 102}, columnOf(m, 1), 0.0, 20.0);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].key, 100.0);
    EXPECT_EQ(points[0].value, 50.0);
    EXPECT_TRUE(std::isnan(points[1].value)) << "a gap stays a gap";
    EXPECT_EQ(points[2].key, 102.0);
    EXPECT_EQ(points[2].value, 100.0);
}

// ---- Time ticks -------------------------------------------------------------------------------

TEST(PlotRules, SevenTicksExactlyOnTheFirstAndLastStamp)
{
    // 1700000000 is 2023-11-14 22:13:20 UTC, 2023-11-15 07:13:20 in Tokyo (the test's zone).
    std::vector<qint64> times;
    // Eight stamps, one second apart.
    for (qint64 t = 1700000000; t <= 1700000007; ++t)
        times.push_back(t);
    const TimeTicks ticks = time_ticks(times, 0);
    ASSERT_EQ(ticks.positions.size(), 7);
    EXPECT_EQ(ticks.positions.front(), 1700000000.0);
    EXPECT_EQ(ticks.positions.back(), 1700000007.0);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(ticks.positions[k], 1700000000.0 + k * 7.0 / 6) << k;
    EXPECT_EQ(ticks.lower, 1700000000.0);
    EXPECT_EQ(ticks.upper, 1700000007.0);
    // Each label is the time, a line break, then the date.
    EXPECT_EQ(ticks.labels.front(), "07:13:20\n2023-11-15");
    EXPECT_EQ(ticks.labels[1], "07:13:21\n2023-11-15") << "1.1666 s drops its fraction";
    EXPECT_EQ(ticks.labels.back(), "07:13:27\n2023-11-15");
}

TEST(PlotRules, WithoutDataTheTicksSpanTheLastThousandSeconds)
{
    // With no stamps, the range runs from now - 1000 to now - 1. That makes 999 s in six steps of
    // 166.5 s.
    const TimeTicks ticks = time_ticks({}, 1700001000);
    ASSERT_EQ(ticks.positions.size(), 7);
    EXPECT_EQ(ticks.positions.front(), 1700000000.0);
    EXPECT_EQ(ticks.positions.back(), 1700000999.0);
    EXPECT_EQ(ticks.positions[1] - ticks.positions[0], 166.5);
    EXPECT_EQ(ticks.lower, 1700000000.0);
    EXPECT_EQ(ticks.upper, 1700000999.0);
}

TEST(PlotRules, ASingleStampSitsInTheMiddleOfASmallRange)
{
    // A single stamp puts all seven ticks and labels on it, and the range is widened by one second
    // on each side.
    const TimeTicks ticks = time_ticks({1700000000}, 0);
    ASSERT_EQ(ticks.positions.size(), 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(ticks.positions[k], 1700000000.0);
        EXPECT_EQ(ticks.labels[k], ticks.labels[0]);
    }
    EXPECT_EQ(ticks.lower, 1700000000.0 - 1);
    EXPECT_EQ(ticks.upper, 1700000000.0 + 1);
}

// ---- Y-scale texts ----------------------------------------------------------------------------

TEST(PlotRules, YScaleTextsOfTheWorkedExamples)
{
    // Six evenly spaced labels from lower to upper, with decimals set by the span. For example,
    // 0..1 has span 1, so one decimal and steps of 0.2. Span 0 repeats one value with four
    // decimals, and a reversed range counts down.
    struct Case {
        double lower, upper;
        QStringList texts;
    } cases[] = {
        {0, 100, {"0", "20", "40", "60", "80", "100"}},
        {-5, 5, {"-5", "-3", "-1", "1", "3", "5"}},
        {0, 1, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {0, 0.5, {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50"}},
        {20, 20.05, {"20.000", "20.010", "20.020", "20.030", "20.040", "20.050"}},
        {7, 7, {"7.0000", "7.0000", "7.0000", "7.0000", "7.0000", "7.0000"}},
        {100, 0, {"100", "80", "60", "40", "20", "0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(y_scale_texts(c.lower, c.upper), c.texts) << c.lower << ".." << c.upper;
}

TEST(PlotRules, YScaleDecimalsAtTheSpanBoundaries)
{
    // The cases fix these thresholds: span below 0.01 gives 4 decimals, below 0.1 gives 3, below 1
    // gives 2, below 10 gives 1, and anything else 0.
    struct Case {
        double span;
        int decimals;
    } cases[] = {{0, 4},   {0.0099, 4}, {0.01, 3}, {0.099, 3}, {0.1, 2},
                 {0.99, 2}, {1, 1},     {9.99, 1}, {10, 0},    {1e9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(y_scale_decimals(c.span), c.decimals) << c.span;
}

// ---- Cursor -----------------------------------------------------------------------------------

namespace {

// Stamps 1000..1010; tag 7 in column 0 with value = index, tag 9 in column 1 with a gap at 5.
GraphData cursorGraph()
{
    GraphData g;
    for (qint64 t = 1000; t <= 1010; ++t)
        g.time_array.push_back(t);
    g.data_array = FloatMatrix(11, 2);
    for (int i = 0; i <= 10; ++i) {
        g.data_array.at(i, 0) = static_cast<float>(i);
        g.data_array.at(i, 1) = i == 5 ? std::nanf("") : static_cast<float>(100 + i);
    }
    // Maps tag 7 to column 0 and tag 9 to column 1.
    g.address = {{7, 0}, {9, 1}};
    return g;
}

std::vector<TableDatum> cursorRows()
{
    std::vector<TableDatum> rows(MAXLINE);
    rows[0].DBID = 7;
    rows[3].DBID = 9;
    // Row 4's tag has no column, so its value must come out as NaN.
    rows[4].DBID = 42;  // a tag without a column
    return rows;
}

}  // namespace

TEST(PlotRules, CursorValuesAtAndBetweenStamps)
{
    const GraphData g = cursorGraph();
    const auto rows = cursorRows();
    struct Case {
        double cursor;
        double row0, row3;
    } cases[] = {
        {1000, 0, 100},   // first stamp
        {1010, 10, 110},  // last stamp
        {1002, 2, 102},   // on a stamp: that sample
        {1002.5, 3, 103}, // between: the later sample
        {1004.2, 5, NaN}, // a missing sample stays missing
    };
    for (const auto& c : cases) {
        const auto values = cursor_values(c.cursor, g, rows);
        ASSERT_TRUE(values) << c.cursor;
        ASSERT_EQ(values->size(), MAXLINE);
        EXPECT_TRUE(sameValue((*values)[0], c.row0)) << c.cursor;
        EXPECT_TRUE(sameValue((*values)[3], c.row3)) << c.cursor;
        for (int r = 0; r < MAXLINE; ++r) {
            if (r != 0 && r != 3) {
                // Rows whose tag has no column, such as row 4, are NaN as well.
                EXPECT_TRUE(std::isnan((*values)[r])) << "row " << r << " has no data";
            }
        }
    }
    // Outside 1000..1010, or with no stamps at all, no values are returned.
    EXPECT_FALSE(cursor_values(999.9, g, rows));
    EXPECT_FALSE(cursor_values(1010.1, g, rows));
    EXPECT_FALSE(cursor_values(1005, GraphData{}, rows)) << "no time stamps";
}

TEST(PlotRules, WheelStepsBySampleUnitAndStopsAtTheEnds)
{
    // Visible range 1000 .. 200000.
    struct Case {
        const char* unit;
        double current;
        int delta;
        double expected;
    } cases[] = {
        {"min", 5000, 120, 5060},       {"hour", 20000, -240, 12800}, {"sec", 5000, 30, 5000.25},
        {"HOUR", 20000, 120, 23600},    {"day", 100000, 120, 186400}, {"week", 5000, 120, 5001},
        {"sec", 199999.5, 120, 200000}, {"sec", 200000, 360, 200000}, {"min", 1030, -120, 1000},
    };
    for (const auto& c : cases) {
        // Each 120 of delta moves one step of the unit: minute 60 s, hour 3600, day 86400. Units
        // are matched regardless of case, and an unknown unit steps 1 s. A delta of 30 moves a
        // quarter step. The result is clamped to 1000..200000, so 1030 - 60 ends at 1000.
        EXPECT_EQ(wheel_target(c.current, c.delta, step_for_unit(c.unit), 1000, 200000), c.expected)
            << c.unit << " " << c.delta;
    }
}

TEST(PlotRules, ZoomTimeIsTheTruncatedCursorPlusOne)
{
    const qint64 T = 1700000000;
    struct Case {
        double cursor;
        qint64 expected;
    } cases[] = {
        {double(T), T + 1}, {T + 0.7, T + 1}, {T + 0.999, T + 1}, {T - 0.3, T},
        {-0.5, 1},          {-1.5, 0},        {1e300, qint64(9e18) + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursor_zoom_time(c.cursor), c.expected) << c.cursor;
}

TEST(PlotRules, DateLabelPlacement)
{
    struct Case {
        double px;
        int labelWidth, windowWidth, left;
    } cases[] = {
        {10, 120, 800, 10},     // near the left edge: starts at the cursor
        {780, 120, 800, 660},   // near the right edge: ends at the cursor
        {400.7, 120, 800, 340}, // centred, truncated toward zero
        {59.9, 120, 800, 59},   // just left of half the label width
        {0.5, 0, 800, 0},       // an empty label
    };
    for (const auto& c : cases)
        EXPECT_EQ(date_label_left(c.px, c.labelWidth, c.windowWidth), c.left) << c.px;
}

// ---- Hover ------------------------------------------------------------------------------------

namespace {

QCPGraphDataContainer curveOf(const std::vector<std::pair<double, double>>& points)
{
    QCPGraphDataContainer c;
    for (const auto& p : points)
        c.add(QCPGraphData(p.first, p.second));
    return c;
}

// 100 x 100 data units on 100 x 100 pixels: one unit is one pixel.
const HoverView unitView{0, 100, 0, 100, 100, 100};

}  // namespace

TEST(PlotRules, HoverCountsAtNinePixelsAndNotBeyond)
{
    const QCPGraphDataContainer c = curveOf({{40, 50}, {50, 50}, {60, 50}});
    // Arguments are the curves by row, the pointer's x and y in data units, the view, and the
    // pixel radius. The result is the row hit, or -1. At (50, 41) the sample (50, 50) is exactly 9
    // px away and counts; at 40.99 it is 9.01 px away and does not.
    EXPECT_EQ(find_hovered_row({&c}, 50, 41.0, unitView, 9), 0);
    EXPECT_EQ(find_hovered_row({&c}, 50, 40.99, unitView, 9), -1);
    const HoverView doubled{0, 100, 0, 100, 200, 200};  // two pixels per unit
    // With two pixels per unit, 4.5 units is 9 px and hits, while 4.6 units is 9.2 px and misses.
    EXPECT_EQ(find_hovered_row({&c}, 50, 45.5, doubled, 9), 0);
    EXPECT_EQ(find_hovered_row({&c}, 50, 45.4, doubled, 9), -1);
}

TEST(PlotRules, HoverTieGoesToTheLaterRow)
{
    const QCPGraphDataContainer a = curveOf({{40, 50}, {50, 50}});
    const QCPGraphDataContainer b = curveOf({{40, 50}, {50, 50}});
    // Identical curves tie, and the higher row index wins. Null entries are rows without a curve:
    // they are skipped but keep their index.
    EXPECT_EQ(find_hovered_row({&a, nullptr, &b, nullptr}, 50, 48, unitView, 9), 2);
    EXPECT_EQ(find_hovered_row({&a, nullptr, nullptr}, 50, 48, unitView, 9), 0);
}

TEST(PlotRules, HoverMeasuresToSamplesNotSegments)
{
    const QCPGraphDataContainer c = curveOf({{20, 50}, {80, 50}});
    // The pointer lies on the line, but both samples are 30 px away.
    EXPECT_EQ(find_hovered_row({&c}, 50, 50, unitView, 9), -1) << "midpoint of a 60 px segment";
}

TEST(PlotRules, HoverLooksOnlyAtNineSamplesAroundThePointer)
{
    // Samples every 0.1 px; the nine around x = 10 are missing, the next one is on the pointer.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 200; ++i) {
        const bool missing = i >= 96 && i <= 104;
        // Samples 96..104, at x 9.6..10.4, are missing. Sample 105 at x 10.5 has value 50, level
        // with the pointer.
        points.push_back({i * 0.1, missing ? NaN : (i == 105 ? 50.0 : 0.0)});
    }
    const QCPGraphDataContainer c = curveOf(points);
    // At x = 10 the window covers samples 96..104, all missing, so the sample at 10.5 is never
    // looked at. At 10.1 the window shifts to 97..105 and reaches it, 0.4 px away.
    EXPECT_EQ(find_hovered_row({&c}, 10.0, 50, unitView, 9), -1);
    EXPECT_EQ(find_hovered_row({&c}, 10.1, 50, unitView, 9), 0) << "now inside the window";
}

TEST(PlotRules, HoverFindsNothingOutsideTheDataOrOnACollapsedView)
{
    const QCPGraphDataContainer c = curveOf({{40, 50}, {50, 50}});
    // Outside the first and last keys nothing is picked, even within 9 px of a sample.
    EXPECT_EQ(find_hovered_row({&c}, 39.9, 50, unitView, 9), -1) << "before the first stamp";
    EXPECT_EQ(find_hovered_row({&c}, 50.1, 50, unitView, 9), -1) << "after the last stamp";
    EXPECT_EQ(find_hovered_row({}, 45, 50, unitView, 9), -1);
    EXPECT_EQ(find_hovered_row({nullptr}, 45, 50, unitView, 9), -1);
    // A zero pixel width, a zero pixel height, or a zero-span x range all pick nothing.
    EXPECT_EQ(find_hovered_row({&c}, 50, 50, HoverView{0, 100, 0, 100, 0, 100}, 9), -1);
    EXPECT_EQ(find_hovered_row({&c}, 50, 50, HoverView{0, 100, 0, 100, 100, 0}, 9), -1);
    EXPECT_EQ(find_hovered_row({&c}, 50, 50, HoverView{50, 50, 0, 100, 100, 100}, 9), -1);
}

// ---- Pens -------------------------------------------------------------------------------------

TEST(PlotRules, PensFromOutsideSettingsStayDrawable)
{
    struct Case {
        const char* color;
        int style, width;
        QColor penColor;
        Qt::PenStyle penStyle;
        int penWidth;
    } cases[] = {
        {"#1f77b4", Qt::DashLine, 2, QColor("#1f77b4"), Qt::DashLine, 2},
        {"#ff7f0e", Qt::DashDotDotLine, 5, QColor("#ff7f0e"), Qt::DashDotDotLine, 5},
        {"#2ca02c", Qt::NoPen, 1, QColor("#2ca02c"), Qt::NoPen, 1},
        {"not a colour", Qt::SolidLine, 2, Qt::black, Qt::SolidLine, 2},
        {"", 99, 2, Qt::black, Qt::SolidLine, 2},
        {"#d62728", -1, 0, QColor("#d62728"), Qt::SolidLine, 1},
        {"#d62728", Qt::CustomDashLine, -7, QColor("#d62728"), Qt::SolidLine, 1},
        {"#d62728", Qt::DotLine, 1000000, QColor("#d62728"), Qt::DotLine, 22},
    };
    for (const auto& c : cases) {
        // An unparsable or empty colour becomes black. A style outside the plain Qt styles (99,
        // -1, custom dash) becomes solid, while NoPen is kept. The width is clamped to 1..22.
        const QPen pen = curve_pen(c.color, c.style, c.width);
        EXPECT_EQ(pen.color(), c.penColor) << c.color;
        EXPECT_EQ(pen.style(), c.penStyle) << c.style;
        EXPECT_EQ(pen.width(), c.penWidth) << c.width;
        // Cosmetic pens keep their width in pixels whatever the plot's transform.
        EXPECT_TRUE(pen.isCosmetic());
    }
}

TEST(PlotRules, HoveredCurvesAreDrawnWider)
{
    // Hovering adds 2 with a floor of 2, so 0 and -9 both give 2. A curve that is not hovered
    // keeps its width, even 0.
    EXPECT_EQ(curve_width(2, true), 4);
    EXPECT_EQ(curve_width(0, true), 2);
    EXPECT_EQ(curve_width(-9, true), 2);
    EXPECT_EQ(curve_width(5, true), 7);
    EXPECT_EQ(curve_width(2, false), 2);
    EXPECT_EQ(curve_width(0, false), 0);
    // At the int maximum the width stays at the maximum instead of overflowing.
    EXPECT_EQ(curve_width(std::numeric_limits<int>::max(), true), std::numeric_limits<int>::max());
}

// ---- Runs -------------------------------------------------------------------------------------

namespace {

using Runs = std::vector<std::vector<QPointF>>;

Runs asRuns(const QVector<QPolygonF>& polygons)
{
    Runs runs;
    for (const QPolygonF& p : polygons)
        runs.emplace_back(p.begin(), p.end());
    return runs;
}

}  // namespace

TEST(PlotRules, DashesRunAlongThePolyline)
{
    const QPointF gap(NaN, NaN);
    struct Case {
        const char* what;
        QVector<QPointF> points;
        QVector<qreal> pattern;
        Runs dashes;
    } cases[] = {
        {"straight", {{0, 0}, {12, 0}}, {4, 2}, {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
        {"across a vertex", {{0, 0}, {3, 0}, {3, 5}}, {4, 2},
         {{{0, 0}, {3, 0}, {3, 1}}, {{3, 3}, {3, 5}}}},
        {"restarts after a break", {{0, 0}, {5, 0}, gap, {10, 0}, {13, 0}}, {4, 2},
         {{{0, 0}, {4, 0}}, {{10, 0}, {13, 0}}}},
        {"dash dot", {{0, 0}, {0, 10}}, {4, 2, 1, 2},
         {{{0, 0}, {0, 4}}, {{0, 6}, {0, 7}}, {{0, 9}, {0, 10}}}},
        {"no pattern length draws solid", {{0, 0}, {5, 0}, {9, 0}}, {0, 0},
         {{{0, 0}, {5, 0}, {9, 0}}}},
        {"negative entries draw solid", {{0, 0}, {5, 0}}, {4, -2}, {{{0, 0}, {5, 0}}}},
    };
    for (const auto& c : cases) {
        QVector<QPolygonF> out;
        // The pattern alternates on and off lengths measured along the path. A dash carries across
        // a vertex: 3 along x, then 1 up to (3, 1). A NaN point ends the run and restarts the
        // pattern at the next point. A pattern with a zero total or a negative entry gives one
        // solid run.
        dashed_runs(c.points, c.pattern, out);
        EXPECT_EQ(asRuns(out), c.dashes) << c.what;
    }
}

TEST(PlotRules, SolidRunsBreakAtGaps)
{
    const QPointF gap(NaN, 3);
    QVector<QPolygonF> out;
    // A point with a NaN x breaks the line even though its y is valid. The run holding only (9, 9)
    // has a single point and is dropped.
    solid_runs({{0, 0}, {1, 1}, gap, {2, 2}, {3, 3}, {4, 4}, gap, {9, 9}}, out);
    EXPECT_EQ(asRuns(out), (Runs{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}}))
        << "a lone point draws nothing";
    QVector<QLineF> segments;
    // Each run becomes its consecutive point pairs as line segments, so segments never bridge a
    // break.
    run_segments(out, segments);
    EXPECT_EQ(segments, (QVector<QLineF>{{0, 0, 1, 1}, {2, 2, 3, 3}, {3, 3, 4, 4}}));
}

// ---- Themes -----------------------------------------------------------------------------------

TEST(PlotRules, DateLabelStyleSheetText)
{
    const QString indent(33, ' ');
    // Each line is indented by 33 spaces, and the text ends with one more indent.
    EXPECT_EQ(date_label_style_sheet("white"), "\n" + indent + "background: transparent;\n" +
                                                   indent + "color: white;\n" + indent +
                                                   "border: transparent;\n" + indent);
    // Empty text, unknown names, text carrying extra declarations and a five-digit hex code are
    // all rejected.
    for (const char* bad : {"", "whitish", "white; background: url(x)", "#12345"})
        EXPECT_THROW(date_label_style_sheet(bad), std::invalid_argument) << bad;
}

TEST(PlotRules, LightAndDarkThemes)
{
    const PlotTheme light = light_theme();
    EXPECT_TRUE(light.light);
    // The light theme leaves the application style sheet empty.
    EXPECT_TRUE(light.application_style_sheet.isEmpty());
    EXPECT_EQ(light.background, QColor("#eaeaea"));
    EXPECT_EQ(light.axis_colour, QColor(Qt::black));
    EXPECT_EQ(light.date_label_style_sheet, date_label_style_sheet("black"));

    const PlotTheme dark = dark_theme();
    EXPECT_FALSE(dark.light);
    EXPECT_EQ(dark.application_style_sheet, dark_style_sheet());
    EXPECT_EQ(dark.background, QColor("#19232d"));
    EXPECT_EQ(dark.axis_colour, QColor(Qt::white));
    EXPECT_EQ(dark.date_label_style_sheet, date_label_style_sheet("white"));
    // The dark sheet's own background matches the plot's dark background colour.
    EXPECT_TRUE(dark_style_sheet().contains("background-color: #19232d;"));
}

// A picture the sheet names but the program lacks is silently left out (checked boxes
// without a tick).
TEST(PlotRules, DarkStyleSheetPicturesAreResourcesThatLoad)
{
    // Captures resource paths written as url(:/...).
    const QRegularExpression url(QStringLiteral(R"(url\((:/[^)]+)\))"));
    int pictures = 0;
    // The loop's increment counts each match after its body has run.
    for (auto it = url.globalMatch(dark_style_sheet()); it.hasNext(); ++pictures) {
        const QString path = it.next().captured(1);
        // Each named picture must load from the program's resources.
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    // At least one picture must be named, so the loop cannot pass without checking anything.
    EXPECT_GT(pictures, 0);
}
