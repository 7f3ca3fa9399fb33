#pragma once

// Shared text helpers: numbers, date-times, tag labels and CSV fields as text.
// Every function here is exact and independent of the C and Qt locales (numbers go through
// std::to_chars / std::from_chars only), so plot labels, table cells and exported files read
// the same on every machine.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <string_view>

namespace textfmt {

// ---- Numbers to text ------------------------------------------------------------------------

// The shortest text that reads back to the same double, like Python's repr(float):
// "100.0", "0.1", "1e-05", "2.5e+16", "nan", "inf", "-inf", "-0.0". Exponent form when the
// decimal exponent is < -4 or >= 16 (sign and at least two exponent digits); whole numbers in
// fixed form end in ".0".
QString shortestNumberText(double v);

// The float widened to double, then shortestNumberText(double): 0.1f gives
// "0.10000000149011612", like Python's repr(float(numpy.float32(0.1))) and not the float's own
// shortest form "0.1", so a value prints the same whether it arrived as float or as double.
QString shortestNumberText(float v);

// The shortest text that reads back to the same 32-bit float, written as shortestNumberText
// writes a double: 0.1f gives "0.1", 123456789.0f "123456790.0", 1e-5f "1e-05", 2e16f "2e+16";
// "nan", "inf", "-inf", "-0.0". For files that hold float samples as numpy's float32 writes them.
QString float32Text(float v);

// float32Text with the notation chosen by the float's own value instead of its shortest digits:
// plain for 0 and magnitudes in [0.0001, 1e16), else scientific. Only +-0.0001f differ, whose
// value 9.99999974737875e-05 lies below 0.0001: "1e-04" and "-1e-04" here.
QString float32TextByValue(float v);

// Room float32TextByValue's text always fits in: at most 19 bytes ("-9999999000000000.0";
// scientific at most "-1.2345678e-38", plain below one at most "-0.000123456789").
constexpr std::size_t FLOAT32_TEXT_MAX_BYTES = 24;

// float32TextByValue's text written at `out` (which has FLOAT32_TEXT_MAX_BYTES of room) without
// a string object, for writers of many values; returns the end of what was written.
char* writeFloat32TextByValue(char* out, float v);

// Python's format(v, ".Nf"): correctly rounded from the binary value (2.675 -> "2.67", ties
// on exact halves to even: 0.125 -> "0.12"); "nan", "inf", "-inf"; negative values that round
// to zero keep their sign ("-0.00"). Negative decimals count as 0.
QString fixedText(double v, int decimals);

// ---- Strict text to numbers -----------------------------------------------------------------

// Surrounding white space, an optional + or - sign, then one or more ASCII digits; anything
// else (empty text, inner blanks, underscores, "0x", non-ASCII digits) or overflow -> nullopt.
std::optional<qint64> parseInteger(QStringView text);

// Surrounding white space, an optional sign, then digits with an optional fraction and an
// optional exponent (".5", "5.", "1e3", "2.5E-3"), or "nan" / "inf" / "infinity" in any letter
// case; anything else (hex, commas, underscores, empty text) -> nullopt. Correctly rounded;
// magnitudes beyond the double range give +-inf, below it +-0, as Python's float() does.
std::optional<double> parseReal(QStringView text);

// ---- Date and time --------------------------------------------------------------------------

// Local time of the process time zone (TZ is re-read on every call) in a strftime-like format
// that supports only numeric directives: %Y (year, at least 4 digits), %m, %d, %H, %M, %S
// (2 digits), %y (year mod 100, 2 digits), %j (day of year, 3 digits) and %% ("%"). Any other
// directive, and a trailing lone "%", is copied literally; the format is read as UTF-8.
// Empty text when the instant cannot be represented as local time.
QString localDateTimeText(qint64 epochSeconds, std::string_view format);

// ---- Integer arithmetic ---------------------------------------------------------------------

// a / b rounded towards minus infinity (Python's a // b): floorDiv(-30, 60) == -1.
// Throws std::domain_error when b == 0 and std::overflow_error for INT64_MIN / -1.
qint64 floorDiv(qint64 a, qint64 b);

// a - b * floorDiv(a, b), which has the sign of b (Python's a % b): floorMod(-30, 60) == 30.
// Throws std::domain_error when b == 0.
qint64 floorMod(qint64 a, qint64 b);

// ---- Tag labels -----------------------------------------------------------------------------

// "<id>: <name> (<desc>)", e.g. "7: P1 (Pump speed)"; an empty description gives "7: P1 ()".
QString tagLabel(qint64 tagId, const QString& name, const QString& desc);

// The id of a tag label: the text before the first colon, stripped, read with parseInteger.
// nullopt when there is no colon or that text is not an integer ("abc: x").
std::optional<qint64> tagIdFromLabel(const QString& label);

// The name of a tag label (the CSV column name rule): the text between the first colon and the
// first "(" after it, stripped ("7: a:b (x)" -> "a:b"). Without such "(", the rest of the
// text after the colon, stripped; without a colon, empty text.
QString tagNameFromLabel(const QString& label);

// ---- CSV ------------------------------------------------------------------------------------

// One field as Python's csv module writes it (default dialect, QUOTE_MINIMAL): quoted when it
// contains ',', '"', '\r' or '\n', with inner quotes doubled; otherwise unchanged.
QString csvField(const QString& field);

// One record: the fields through csvField joined by "," and ended by "\r\n" (the csv module's
// line terminator). As in Python, a record of one empty field is written as "\"\"\r\n" so it
// does not read back as an empty line; no fields gives "\r\n".
QString csvRow(const QStringList& fields);


// ---- Texts from files, shown in part -------------------------------------------------------

// How many characters of a quoted file text a message shows at most.
constexpr int QUOTED_TEXT_MAX_CHARS = 200;
// How many characters of a text a widget draws at most: more than the widest table column or
// overlay line shows, few enough that laying them out costs nothing.
constexpr int SHOWN_TEXT_MAX_CHARS = 1000;

// `text` cut to at most `maxChars` characters and, with `firstLineOnly`, to the end of its first
// line; "…" marks a cut. A character outside the Basic Multilingual Plane is never split.
// Unchanged when nothing needs cutting.
QString textStart(const QString& text, int maxChars, bool firstLineOnly);

// A text from a file as an error message quotes it, so that the message stays short whatever the
// file holds: the text in `quote` marks when it is one line of at most QUOTED_TEXT_MAX_CHARS
// characters, else its start (textStart) and its length: 'ab' or '1111…' (4000000 characters).
QString quotedFileText(const QString& text, QChar quote = QLatin1Char('\''));

// The same without quote marks, for messages of a fixed form: ab, or 1111… (4000000 characters).
QString fileTextExcerpt(const QString& text);

}  // namespace textfmt
