/*
 * Turns the tag table and its time window into named text entries for a screenshot file, and reads
 * them back. settings_map writes each row field as one list joined by the row separator, with
 * reals in shortest form and pen styles as their numbers. entries_by_key indexes the entries read
 * back. apply_settings then splits each list with forEachEntry and parses its parts into a copy of
 * the rows, so a throw leaves the caller's rows as they were. parse_pen_style accepts either the
 * written number or a name after "PenStyle.", both checked against kPenStyles.
 */
#include "app/screenshot_settings.h"

#include "app/app_constants.h"
#include "app/decimal_text.h"
#include "support/text_format.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <utility>

namespace screenshot {
namespace {

// Calls field once per row, in row order, and joins the results; no rows give an empty string,
// which forEachEntry reads back as one empty entry.
QString rowList(const std::vector<TableDatum>& rows,
                const std::function<QString(const TableDatum&)>& field)
{
    QStringList parts;
    for (const TableDatum& row : rows)
        parts << field(row);
    return parts.join(QLatin1String(app_const::ROW_SEPARATOR));
}

// Entries may be megabytes long: a message quotes their start and length.
std::string quoted(const QString& text)
{
    return textfmt::quotedFileText(text).toStdString();
}

// The reference points into entries and is valid only while that map lives; a missing key throws
// MissingEntryError instead of reading as empty text.
const QString& entryText(const std::map<QString, QString>& entries, const QString& key)
{
    const auto it = entries.find(key);
    if (it == entries.end())
        throw MissingEntryError("no entry " + quoted(key));
    return it->second;
}

// Entry k of the list goes into row k.
void forEachEntry(const std::map<QString, QString>& entries, const QString& key,
                  std::vector<TableDatum>& rows,
                  const std::function<void(TableDatum&, const QString&)>& store)
{
    // The split keeps empty parts: "a||b" fills three rows, the middle one with empty text, and a
    // trailing separator adds one more entry.
    const QStringList parts =
        entryText(entries, key).split(QLatin1String(app_const::ROW_SEPARATOR));
    for (int k = 0; k < parts.size(); ++k) {
        // Checked before each store, so a list one part too long throws after the earlier rows of
        // the copy were already changed; apply_settings then drops that copy.
        if (static_cast<std::size_t>(k) >= rows.size())
            throw TooManyEntriesError(quoted(key) + " holds more than " +
                                      std::to_string(rows.size()) + " entries");
        store(rows[static_cast<std::size_t>(k)], parts[k]);
    }
}

// Parsed into 64 bits first so an out-of-range value is reported, not wrapped: "3000000000", if
// parsed, is above 2147483647 and throws NumberFormatError.
int integerEntry(const QString& key, const QString& text)
{
    const std::optional<qint64> value = textfmt::parseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        throw NumberFormatError(quoted(text) + " in " + quoted(key) + " is not an integer");
    return static_cast<int>(*value);
}

double realEntry(const QString& key, const QString& text)
{
    const std::optional<double> value = textfmt::parseReal(text);
    if (!value)
        throw NumberFormatError(quoted(text) + " in " + quoted(key) + " is not a real number");
    return *value;
}

// Qt's pen style enumerators; a number outside them cannot be held in a Qt::PenStyle.
constexpr std::array<std::pair<const char*, Qt::PenStyle>, 7> kPenStyles = {{
    {"NoPen", Qt::NoPen},
    {"SolidLine", Qt::SolidLine},
    {"DashLine", Qt::DashLine},
    {"DotLine", Qt::DotLine},
    {"DashDotLine", Qt::DashDotLine},
    {"DashDotDotLine", Qt::DashDotDotLine},
    {"CustomDashLine", Qt::CustomDashLine},
}};

[[noreturn]] void penStyleFailure(const QString& value)
{
    throw PenStyleError(
        (QStringLiteral("无法解析 PenStyle: ") + textfmt::fileTextExcerpt(value)).toStdString());
}

// Only 0 to 9 count: "-1", "+2" and the empty text fall through to the name check in
// parse_pen_style, where they fail.
bool allAsciiDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

// The time window comes first, then one list per row field; Cursor and Current are written
// although apply_settings never reads them back.
std::vector<pngtext::TextEntry> settings_map(const TableData& table, qint64 saveTime)
{
    const TimeInfo& info = table.timeInfo;
    const std::vector<TableDatum>& rows = table.tableData;
    const auto real = [](double v) { return textfmt::shortestNumberText(v); };
    return {
        {QStringLiteral("save_time"),
         textfmt::localDateTimeText(saveTime, app_const::SAVE_TIME_FORMAT)},
        // A window end that was never set counts as the live marker.
        {QStringLiteral("end_time"), decimal_text(info.endtime.value_or(-1))},
        {QStringLiteral("duration_sec"), decimal_text(info.duration_sec)},
        {QStringLiteral("fresh_rate"), decimal_text(info.fresh_rate)},
        {QStringLiteral("DBID"),
         rowList(rows, [](const TableDatum& r) { return decimal_text(r.DBID); })},
        {QStringLiteral("TagName"), rowList(rows, [](const TableDatum& r) { return r.TagName; })},
        {QStringLiteral("Description"),
         rowList(rows, [](const TableDatum& r) { return r.Description; })},
        {QStringLiteral("Cursor"),
         rowList(rows, [&](const TableDatum& r) { return real(r.Cursor); })},
        {QStringLiteral("Current"),
         rowList(rows, [&](const TableDatum& r) { return real(r.Current); })},
        {QStringLiteral("UpperLimit"),
         rowList(rows, [&](const TableDatum& r) { return real(r.UpperLimit); })},
        {QStringLiteral("LowerLimit"),
         rowList(rows, [&](const TableDatum& r) { return real(r.LowerLimit); })},
        {QStringLiteral("Color"), rowList(rows, [](const TableDatum& r) { return r.Color; })},
        {QStringLiteral("LineStyle"),
         rowList(rows,
                 [](const TableDatum& r) { return decimal_text(static_cast<int>(r.LineStyle)); })},
        {QStringLiteral("LineWidth"),
         rowList(rows, [](const TableDatum& r) { return decimal_text(r.LineWidth); })},
    };
}

std::map<QString, QString> entries_by_key(const std::vector<pngtext::TextEntry>& entries)
{
    std::map<QString, QString> byKey;
    for (const pngtext::TextEntry& entry : entries)
        byKey[entry.key] = entry.text;
    return byKey;
}

void apply_settings(const std::map<QString, QString>& entries, std::vector<TableDatum>& shared)
{
    // Works on a copy: any throw from a list below leaves shared untouched, and only the final
    // element-wise copy publishes the rows.
    std::vector<TableDatum> rows = shared;
    const QString dbid = QStringLiteral("DBID");
    forEachEntry(entries, dbid, rows,
                 [&](TableDatum& r, const QString& t) { r.DBID = integerEntry(dbid, t); });
    forEachEntry(entries, QStringLiteral("TagName"), rows,
                 [](TableDatum& r, const QString& t) { r.TagName = t; });
    forEachEntry(entries, QStringLiteral("Description"), rows,
                 [](TableDatum& r, const QString& t) { r.Description = t; });
    // Cursor and Current never come from the file: every row gets NaN, including rows beyond the
    // end of a short list.
    for (TableDatum& row : rows) {
        row.Cursor = std::numeric_limits<double>::quiet_NaN();
        row.Current = std::numeric_limits<double>::quiet_NaN();
    }
    const QString upper = QStringLiteral("UpperLimit");
    forEachEntry(entries, upper, rows,
                 [&](TableDatum& r, const QString& t) { r.UpperLimit = realEntry(upper, t); });
    const QString lower = QStringLiteral("LowerLimit");
    forEachEntry(entries, lower, rows,
                 [&](TableDatum& r, const QString& t) { r.LowerLimit = realEntry(lower, t); });
    forEachEntry(entries, QStringLiteral("Color"), rows,
                 [](TableDatum& r, const QString& t) { r.Color = t; });
    forEachEntry(entries, QStringLiteral("LineStyle"), rows,
                 [](TableDatum& r, const QString& t) { r.LineStyle = parse_pen_style(t); });
    const QString width = QStringLiteral("LineWidth");
    forEachEntry(entries, width, rows,
                 [&](TableDatum& r, const QString& t) { r.LineWidth = integerEntry(width, t); });
    // Element by element: the shared rows stay where they are.
    std::copy(rows.begin(), rows.end(), shared.begin());
}

Qt::PenStyle parse_pen_style(const QString& value)
{
    // The number must equal one of the seven listed enumerators: "2" gives Qt::DashLine, while
    // "7", or digits parseInteger rejects, end in penStyleFailure.
    if (allAsciiDigits(value)) {
        const std::optional<qint64> number = textfmt::parseInteger(value);
        for (const auto& style : kPenStyles)
            if (number && *number == static_cast<qint64>(style.second))
                return style.second;
        penStyleFailure(value);
    }
    const QString prefix = QStringLiteral("PenStyle.");
    if (value.startsWith(prefix)) {
        // Only the text between the first and second dot is compared, so "PenStyle.DotLine" gives
        // "DotLine"; a name matching no entry falls through to the failure.
        const QString name = value.section(QLatin1Char('.'), 1, 1);
        for (const auto& style : kPenStyles)
            if (name == QLatin1String(style.first))
                return style.second;
    }
    penStyleFailure(value);
}

}  // namespace screenshot
