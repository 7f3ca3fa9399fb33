/*
 * Tests how a TableData view becomes ordered text entries and is read back. settings_map turns the
 * time window and each per-row field into one entry; a per-row entry joins the values of all
 * MAXLINE rows with '|'. apply_settings parses a key-to-text map into the rows and, on any error,
 * throws and leaves every row as it was. parse_pen_style turns pen-style text into Qt::PenStyle,
 * and error_description renders a caught error as "Kind: message".
 */
#include "app/error_text.h"
#include "app/screenshot_settings.h"
#include "app_test_support.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace screenshot;

namespace {

// Builds the save time from local calendar fields, so the expected "2024-03-05 14:07:09" text
// holds in any time zone.
qint64 localTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

// Expected joined text for MAXLINE rows: the first row's text, then MAXLINE-1 copies of `rest`;
// with an empty `rest` this is `first` followed by MAXLINE-1 bars.
QString repeatList(const QString& first, const QString& rest)
{
    QStringList parts{first};
    for (int i = 1; i < MAXLINE; ++i)
        parts << rest;
    return parts.join('|');
}

// A keyed map loses the entries' order, so order is checked only on the raw vector.
std::map<QString, QString> asMap(const std::vector<pngtext::TextEntry>& entries)
{
    return entries_by_key(entries);
}

// Distinct values in every row, as a saved view could hold them.
TableData variedTable()
{
    TableData t;
    for (int i = 0; i < MAXLINE; ++i) {
        TableDatum& r = t.tableData[std::size_t(i)];
        // Every third row gets -1, so negative ids are saved and read back too.
        r.DBID = i % 3 == 2 ? -1 : 100 + i;
        r.TagName = QStringLiteral("TAG%1").arg(i);
        // Row 1's non-ASCII description checks that UTF-8 text survives the round trip.
        r.Description = i == 1 ? QString::fromUtf8("出口温度") : QStringLiteral("desc %1").arg(i);
        r.Current = 1.5 * i;
        r.UpperLimit = 250.0 + i;
        // Multiples of 0.125 are exact in binary, so the limits can be compared with == after
        // passing through text.
        r.LowerLimit = -0.125 * i;
        // Pads i+10 to two digits, e.g. row 0 gives "#000010".
        r.Color = QStringLiteral("#0000%1").arg(i + 10, 2, 10, QLatin1Char('0'));
        r.LineStyle = LINE_STYLES[std::size_t(i) % LINE_STYLES.size()];
        r.LineWidth = 1 + i % 4;
        r.Show = i % 2 == 0;
    }
    return t;
}

}  // namespace

TEST(ScreenshotSettings, FourteenEntriesInFileOrder)
{
    TableData t;
    t.timeInfo.endtime = -1;
    t.timeInfo.duration_sec = 3600;
    t.timeInfo.fresh_rate = 5;
    TableDatum& row = t.tableData[0];
    row.DBID = 42;
    row.TagName = "FT101";
    row.UpperLimit = 250.0;
    row.Current = static_cast<double>(0.1f);  // a float sample widened by the timer

    const auto entries = settings_map(t, localTime(2024, 3, 5, 14, 7, 9));
    std::vector<QString> keys;
    for (const auto& e : entries)
        keys.push_back(e.key);
    EXPECT_EQ(keys,
              (std::vector<QString>{"save_time", "end_time", "duration_sec", "fresh_rate", "DBID",
                                    "TagName", "Description", "Cursor", "Current", "UpperLimit",
                                    "LowerLimit", "Color", "LineStyle", "LineWidth"}));
    const auto m = asMap(entries);
    EXPECT_EQ(m.at("save_time"), "2024-03-05 14:07:09");
    EXPECT_EQ(m.at("end_time"), "-1");
    EXPECT_EQ(m.at("duration_sec"), "3600");
    EXPECT_EQ(m.at("fresh_rate"), "5");
    // The rows after the first keep their defaults: DBID -1, empty names, NaN cursor and current,
    // limits 0.0 to 100.0, style 1, width 2.
    EXPECT_EQ(m.at("DBID"), repeatList("42", "-1"));
    EXPECT_EQ(m.at("TagName"), repeatList("FT101", ""));
    EXPECT_EQ(m.at("Description"), repeatList("", ""));
    EXPECT_EQ(m.at("Cursor"), repeatList("nan", "nan"));
    EXPECT_EQ(m.at("Current"), repeatList("0.10000000149011612", "nan"));
    // Whole reals keep a ".0", as in "250.0".
    EXPECT_EQ(m.at("UpperLimit"), repeatList("250.0", "100.0"));
    EXPECT_EQ(m.at("LowerLimit"), repeatList("0.0", "0.0"));
    EXPECT_EQ(m.at("LineStyle"), repeatList("1", "1"));
    EXPECT_EQ(m.at("LineWidth"), repeatList("2", "2"));
    EXPECT_TRUE(m.at("Color").startsWith("#1f77b4|#ff7f0e|"));
}

TEST(ScreenshotSettings, RealValuesAreShortestRoundTripTexts)
{
    TableData t;
    const double values[] = {0.0001, 1e-05, -3.25, 2.5e16, INFINITY, -INFINITY};
    // Large or small values use exponent form, e.g. 2.5e16 gives "2.5e+16", and infinities are
    // written "inf" and "-inf".
    const char* texts[] = {"0.0001", "1e-05", "-3.25", "2.5e+16", "inf", "-inf"};
    for (std::size_t i = 0; i < std::size(values); ++i)
        t.tableData[i].UpperLimit = values[i];
    const QStringList parts = asMap(settings_map(t, 0)).at("UpperLimit").split('|');
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(parts[int(i)], texts[i]);
}

TEST(ScreenshotSettings, ReadingBackRestoresEveryRowButNotShowOrTheWindow)
{
    const TableData saved = variedTable();
    TableData target;
    // Row 3's Show and row 4's Current are set on the target before reading back, so the checks
    // below see what the read leaves in place.
    target.tableData[3].Show = false;
    target.tableData[4].Current = 9.0;
    apply_settings(asMap(settings_map(saved, 0)), target.tableData);

    for (int i = 0; i < MAXLINE; ++i) {
        SCOPED_TRACE(i);
        const TableDatum& a = saved.tableData[std::size_t(i)];
        const TableDatum& b = target.tableData[std::size_t(i)];
        EXPECT_EQ(b.DBID, a.DBID);
        EXPECT_EQ(b.TagName, a.TagName);
        EXPECT_EQ(b.Description, a.Description);
        EXPECT_EQ(b.UpperLimit, a.UpperLimit);
        EXPECT_EQ(b.LowerLimit, a.LowerLimit);
        EXPECT_EQ(b.Color, a.Color);
        EXPECT_EQ(b.LineStyle, a.LineStyle);
        EXPECT_EQ(b.LineWidth, a.LineWidth);
        // Cursor and Current come back as NaN whatever the saved rows held.
        EXPECT_TRUE(std::isnan(b.Cursor));
        EXPECT_TRUE(std::isnan(b.Current));
    }
    EXPECT_FALSE(target.tableData[3].Show);
    EXPECT_TRUE(target.tableData[2].Show);
}

// One case: how the entries differ from a saved view, and the error kind (nullptr: succeeds,
// then `check` looks at the rows).
struct LoadCase {
    const char* name;
    // Changes the saved entries before they are read back.
    std::function<void(std::map<QString, QString>&)> edit;
    // Prefix of the expected error_description text; nullptr means the read must succeed.
    const char* errorKind;
    std::function<void(const std::vector<TableDatum>&)> check;
};
// Lets gtest print a case by its name.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadCases : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadCases, AFailureChangesNoRow)
{
    const LoadCase& c = GetParam();
    auto entries = asMap(settings_map(variedTable(), 0));
    c.edit(entries);
    TableData target;  // defaults: DBID -1, names empty, limits 0..100
    // A value that a failed read must leave and a successful one resets to NaN.
    target.tableData[4].Current = 9.0;
    // Copy of the rows taken before the read, used to show that a failure changed nothing.
    const std::vector<TableDatum> before = target.tableData;
    QString error;
    try {
        apply_settings(entries, target.tableData);
    } catch (const std::exception& e) {
        // error_description gives "Kind: message", and the kind is matched against the case.
        error = error_description(e);
    }
    if (c.errorKind) {
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.errorKind) + ": "))
            << error.toStdString();
        apptest::expectSameRows(target.tableData, before);
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        c.check(target.tableData);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCases,
    ::testing::Values(
        LoadCase{"NoDbid", [](auto& m) { m.erase("DBID"); }, "MissingEntryError", nullptr},
        LoadCase{"NoTagNameAfterDbid", [](auto& m) { m.erase("TagName"); }, "MissingEntryError",
                 nullptr},
        LoadCase{"NoLineWidthAtTheEnd", [](auto& m) { m.erase("LineWidth"); }, "MissingEntryError",
                 nullptr},
        LoadCase{"SeventeenWidths", [](auto& m) { m["LineWidth"] = repeatList("3", "3") + "|3"; },
                 "TooManyEntriesError", nullptr},
        LoadCase{"ThreeIdsChangeThreeRows", [](auto& m) { m["DBID"] = "7|8|9"; }, nullptr,
                 [](const auto& rows) {
                     EXPECT_EQ(rows[2].DBID, 9);
                     EXPECT_EQ(rows[3].DBID, -1);
                     EXPECT_EQ(rows[15].DBID, -1);
                     EXPECT_TRUE(std::isnan(rows[4].Current));
                 }},
        LoadCase{"EmptyDbidText", [](auto& m) { m["DBID"] = ""; }, "NumberFormatError", nullptr},
        LoadCase{"EmptyTagNameEntry", [](auto& m) { m["TagName"] = "|B"; }, nullptr,
                 [](const auto& rows) {
                     EXPECT_EQ(rows[0].TagName, "");
                     EXPECT_EQ(rows[1].TagName, "B");
                 }},
        LoadCase{"BarInsideATagName",
                 [](auto& m) { m["TagName"] = "A|B" + QString("|x").repeated(MAXLINE - 1); },
                 "TooManyEntriesError", nullptr},
        LoadCase{"LimitNotANumber", [](auto& m) { m["LowerLimit"] = "1.5|abc"; },
                 "NumberFormatError", nullptr},
        LoadCase{"LimitsWithBlanksNanAndInfinity",
                 [](auto& m) { m["UpperLimit"] = " 1e3 |NaN|-Infinity"; }, nullptr,
                 [](const auto& rows) {
                     EXPECT_EQ(rows[0].UpperLimit, 1000.0);
                     EXPECT_TRUE(std::isnan(rows[1].UpperLimit));
                     EXPECT_EQ(rows[2].UpperLimit, -INFINITY);
                 }},
        LoadCase{"UnreadablePenStyle", [](auto& m) { m["LineStyle"] = "2|Dash"; }, "PenStyleError",
                 nullptr},
        LoadCase{"WidthOutsideInt", [](auto& m) { m["LineWidth"] = "99999999999"; },
                 "NumberFormatError", nullptr}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(ParsePenStyle, NumbersAndEnumeratorNames)
{
    // Accepts decimals 0 to 6, leading zeros included, or "PenStyle." followed by a name; anything
    // after a second dot is ignored, as "PenStyle.DashLine.x" shows.
    const std::pair<const char*, Qt::PenStyle> good[] = {
        {"2", Qt::DashLine},
        {"PenStyle.DotLine", Qt::DotLine},
        {"0", Qt::NoPen},
        {"6", Qt::CustomDashLine},
        {"005", Qt::DashDotDotLine},
        {"PenStyle.DashLine.x", Qt::DashLine},
    };
    for (const auto& [text, style] : good)
        EXPECT_EQ(parse_pen_style(text), style) << text;
}

TEST(ParsePenStyle, AnythingElseFailsNamingTheText)
{
    // Rejects a leading blank, a negative, 7 or more, overflow, an empty or unknown name, and any
    // other prefix.
    for (const char* text : {"Dash", "", " 2", "-1", "7", "15", "99999999999999999999", "PenStyle.",
                             "PenStyle.Foo", "PenStyle.MPenStyle", "Qt.DashLine"}) {
        try {
            parse_pen_style(QString::fromLatin1(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const PenStyleError& e) {
            // The message is the fixed text followed by the input exactly as given.
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("无法解析 PenStyle: ") + text);
        }
    }
}

TEST(ErrorDescription, KindWithoutNamespacesThenMessage)
{
    EXPECT_EQ(error_description(PenStyleError("无法解析 PenStyle: Dash")),
              QString::fromUtf8("PenStyleError: 无法解析 PenStyle: Dash"));
    // Namespaces are dropped, so std::runtime_error is shown as "runtime_error".
    EXPECT_EQ(error_description(std::runtime_error("x")), "runtime_error: x");
}
