#pragma once

// The view settings a screenshot file carries: the save time, the time window and the sixteen
// tag rows' fields as "|"-joined lists, and reading them back into the tag rows.

#include "app/png_text_file.h"
#include "shared/shared_state.h"

#include <QString>
#include <Qt>
#include <QtGlobal>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace screenshot {

// The entries in file order: save_time, end_time, duration_sec, fresh_rate, then the row lists
// DBID, TagName, Description, Cursor, Current, UpperLimit, LowerLimit, Color, LineStyle,
// LineWidth. `saveTime` is epoch seconds, written as local time.
std::vector<pngtext::TextEntry> settings_map(const TableData& table, qint64 saveTime);

// Entries read from a file, by key; of a key given twice the later text counts.
std::map<QString, QString> entries_by_key(const std::vector<pngtext::TextEntry>& entries);

// Writes the row lists of `entries` into the rows `shared` in file order (DBID, TagName,
// Description, then Cursor and Current of every row to NaN, UpperLimit, LowerLimit, Color,
// LineStyle, LineWidth). A list shorter than the rows changes only its first rows. All or nothing:
// every entry is read and checked first, and at the first failure it throws with `shared`
// unchanged, so that no row ever holds one tag's id under another tag's name.
// The messages quote an entry's text in part (textfmt::quotedFileText).
void apply_settings(const std::map<QString, QString>& entries, std::vector<TableDatum>& shared);

// "2" -> Qt::DashLine, "PenStyle.DotLine" -> Qt::DotLine. Throws PenStyleError with
// "无法解析 PenStyle: " and the text for anything else, and for numbers that name no pen style;
// of a text longer than a line its start and its length (textfmt::fileTextExcerpt).
Qt::PenStyle parse_pen_style(const QString& value);

// The kinds of failure of apply_settings.
class MissingEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class NumberFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class TooManyEntriesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class PenStyleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace screenshot
