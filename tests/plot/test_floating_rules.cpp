// The floating value window's rules without a widget: style sheet, value and line texts, which
// rows show what, font steps and the drag bounds.

#include "plot/floating_lines.h"
#include "shared/shared_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace floating_pad;

namespace {

// NaN stands for a missing value: value_text shows it as "-", and the mode cases below expect it
// wherever no value can be taken.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Builds a table row in the colour that plainLine assumes; a DBID of -1 with an empty name is how
// these tests mark a row that holds no tag.
TableDatum row(int dbid, const QString& name, const QString& description = QString(),
               bool show = true)
{
    TableDatum r;
    r.DBID = dbid;
    r.TagName = name;
    r.Description = description;
    r.Show = show;
    r.Color = QStringLiteral("#1f77b4");
    return r;
}

// Expected markup of an unhighlighted line: a coloured square, the name with a colon, then the
// value in bold. Name and value are pasted in as given, so callers pass text that is already
// escaped.
QString plainLine(const QString& name, const QString& value)
{
    return QStringLiteral("<span style=\"color:#1f77b4;\">\u25A0</span> <span>") + name +
           QStringLiteral(": </span><span style=\"font-weight:bold;\">") + value +
           QStringLiteral("</span>");
}

}  // namespace

// Only the font size changes between calls: the full text is checked at 12 pixels, and at 40 only
// the size line is looked for.
TEST(FloatingRules, StyleSheetText)
{
    const QString expected = QStringLiteral(
        "\n"
        "            QWidget {\n"
        "                border-radius: 6px;\n"
        "            }\n"
        "            QLabel {\n"
        "                background-color: transparent;\n"
        "                font-family: \"Segoe UI\", Arial;\n"
        "                font-size: 12px;\n"
        "                padding: 0px;\n"
        "                border: none;\n"
        "            }\n"
        "            QLabel#TitleLabel {\n"
        "                font-weight: bold;\n"
        "                padding-bottom: 4px;\n"
        "            }\n"
        "        ");
    EXPECT_EQ(overlay_style_sheet(12), expected);
    EXPECT_TRUE(overlay_style_sheet(40).contains(QStringLiteral("font-size: 40px;\n")));
}

// Two decimals with no thousands separators. 2.675 gives 2.67 because the stored double lies just
// below 2.675, and -0.004 keeps its minus sign as -0.00.
TEST(FloatingRules, ValueTexts)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.14159, "3.14"},  {1234.5, "1234.50"}, {-0.004, "-0.00"}, {0.0, "0.00"},
        {2.675, "2.67"},    {-12.345, "-12.35"}, {NaN, "-"},        {1e6, "1000000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value_text(c.value), QString::fromLatin1(c.text)) << c.text;
}

// QColor("#1F77B4") is written out in lower case, so it matches plainLine. Highlighting wraps the
// whole plain line in one more span with a background, and a name made of markup characters comes
// out escaped.
TEST(FloatingRules, RichTextOfALine)
{
    ValueLine line{QColor("#1F77B4"), QStringLiteral("Flow"), QStringLiteral("3.14"), false};
    EXPECT_EQ(rich_text(line), plainLine("Flow", "3.14"));

    line.highlighted = true;
    EXPECT_EQ(rich_text(line),
              "<span style=\"background-color:#ffd43b; color:#111;\">" +
                  plainLine("Flow", "3.14") + "</span>");

    line = {QColor("#1f77b4"), QStringLiteral("<b>A&B</b>"), QStringLiteral("-"), false};
    EXPECT_EQ(rich_text(line), plainLine("&lt;b&gt;A&amp;B&lt;/b&gt;", "-"))
        << "a tag's name is text, never markup";
}

// Only rows 0 to 5 hold anything. Row 0 shows its description and takes values[0] rather than
// Current, giving 1.50. Row 1 falls back to its name and is highlighted because index 1 is passed.
// Hidden rows and rows with DBID -1 give no line, and an unparsable colour becomes black.
TEST(FloatingRules, WhichRowsShowWhat)
{
    std::vector<TableDatum> rows(MAXLINE, row(-1, QString()));
    rows[0] = row(7, "FT101", "Feed flow");
    rows[1] = row(8, "TT5");                         // no description: the tag name
    rows[2] = row(9, "", "");                        // both empty
    rows[3] = row(10, "Hidden", "", false);          // not shown
    rows[4] = row(-1, "Empty", "", true);            // no tag
    rows[5] = row(11, "Bogus colour");
    rows[5].Color = QStringLiteral("no colour");
    rows[0].Current = 42.0;

    const QVector<double> values{1.5, 2.25, -3.0, 4.0, 5.0, 6.0};
    const auto lines = value_lines(rows, "cursor", values, 1);
    ASSERT_EQ(lines.size(), std::size_t(MAXLINE));
    ASSERT_TRUE(lines[0] && lines[1] && lines[2] && lines[5]);
    EXPECT_EQ(*lines[0], (ValueLine{QColor("#1f77b4"), "Feed flow", "1.50", false}));
    EXPECT_EQ(*lines[1], (ValueLine{QColor("#1f77b4"), "TT5", "2.25", true}));
    EXPECT_EQ(rich_text(*lines[2]), plainLine("", "-3.00"));
    EXPECT_FALSE(lines[3]);
    EXPECT_FALSE(lines[4]);
    EXPECT_EQ(lines[5]->colour.name(), "#000000");
    for (int i = 6; i < MAXLINE; ++i)
        EXPECT_FALSE(lines[i]) << i;
}

// Names are cut to 1000 characters, and an ellipsis is added only when text was cut, so exactly
// 1000 stays whole. The 4 << 20 = 4194304-character description checks the cut on very long text.
TEST(FloatingRules, ALongNameShowsItsStart)
{
    std::vector<TableDatum> rows(MAXLINE, row(-1, QString()));
    rows[0] = row(7, "FT101", QString(4 << 20, QLatin1Char('d')));
    rows[1] = row(8, QString(1001, QLatin1Char('t')));
    rows[2] = row(9, "TT5", QString(1000, QLatin1Char('d')));
    const auto lines = value_lines(rows, "realtime", {}, -1);
    const QString ellipsis = QString::fromUtf8("…");
    // Compared as booleans: a failure would otherwise print megabytes.
    EXPECT_TRUE(lines[0]->name == QString(1000, QLatin1Char('d')) + ellipsis);
    EXPECT_TRUE(lines[1]->name == QString(1000, QLatin1Char('t')) + ellipsis);
    EXPECT_TRUE(lines[2]->name == QString(1000, QLatin1Char('d')));
}

// In cursor mode row_value takes values[index], giving NaN when the index is outside the vector or
// the vector is empty. In realtime mode it ignores both and returns Current. Any other mode gives
// NaN.
TEST(FloatingRules, ValueSourceByMode)
{
    TableDatum r = row(7, "A");
    r.Current = 9.5;
    const QVector<double> three{1.0, 2.0, 3.0};
    struct Case {
        const char* mode;
        QVector<double> values;
        int index;
        double expected;
    } cases[] = {
        {"cursor", three, 0, 1.0},   {"cursor", three, 2, 3.0},
        {"cursor", three, 3, NaN},   {"cursor", {}, 0, NaN},
        {"realtime", three, 0, 9.5}, {"realtime", {}, 15, 9.5},
        {"other", three, 0, NaN},
    };
    for (const Case& c : cases) {
        const double v = row_value(c.mode, r, c.values, c.index);
        EXPECT_TRUE(v == c.expected || (std::isnan(v) && std::isnan(c.expected)))
            << c.mode << " " << c.index;
    }
    r.Current = NaN;
    EXPECT_EQ(value_text(row_value("realtime", r, three, 0)), "-");
}

// font_size_after refuses rather than clamps when current plus delta leaves 8 to 40: 39 + 2 = 41
// gives nullopt, not 40. A delta of 0 returns the same size.
TEST(FloatingRules, FontSizeStaysWithinEightToFortyWithoutClamping)
{
    struct Case {
        int current, delta;
        std::optional<int> expected;
    } cases[] = {
        {12, 2, 14},  {38, 2, 40}, {39, 2, std::nullopt}, {40, 1, std::nullopt},
        {10, -2, 8},  {9, -2, std::nullopt}, {8, -1, std::nullopt}, {12, 0, 12},
        {12, -100, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font_size_after(c.current, c.delta), c.expected) << c.current << " " << c.delta;
}

// The wheel delta is divided by 120 and rounded down, so 60 gives 0 but -60 gives -1, and -121
// gives -2 while -120 gives exactly -1.
TEST(FloatingRules, WheelStepsFloorTheNotches)
{
    struct Case {
        int delta, steps;
    } cases[] = {{120, 1}, {240, 2}, {60, 0}, {-60, -1}, {-121, -2}, {-120, -1}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(wheel_font_steps(c.delta), c.steps) << c.delta;
}

// x is held between 0 and 800 - 200 = 600, and y between 0 and 600 - 150 = 450. For a 900-wide
// overlay the upper bound 800 - 900 is negative, so 0 wins.
TEST(FloatingRules, DragStaysInsideTheParent)
{
    const QSize parent(800, 600);
    const QSize overlay(200, 150);
    EXPECT_EQ(clamped_position({5000, 10}, overlay, parent), QPoint(600, 10));
    EXPECT_EQ(clamped_position({10, 5000}, overlay, parent), QPoint(10, 450));
    EXPECT_EQ(clamped_position({-30, -1}, overlay, parent), QPoint(0, 0));
    EXPECT_EQ(clamped_position({123, 45}, overlay, parent), QPoint(123, 45));
    EXPECT_EQ(clamped_position({300, 10}, QSize(900, 150), parent), QPoint(0, 10))
        << "wider than its parent: stuck to the left edge";
}
