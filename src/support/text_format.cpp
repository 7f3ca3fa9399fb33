/*
 * Formats numbers, dates and labels as text, and parses numbers, labels and CSV fields back. Each
 * float or double goes through the same steps: to_chars writes its shortest digits in scientific
 * form, splitScientific splits that text into sign, digits and exponent, and writeLaidOut writes
 * it in Python repr's scientific or plain notation. parseInteger and parseReal are strict: they
 * trim white space, then accept only the whole text or refuse it. tagLabel and the two label
 * readers share the "id: name (desc)" form, and textStart, quotedFileText and fileTextExcerpt cut
 * long text through keptChars.
 */
#include "support/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace textfmt {
namespace {

// Python prints every NaN as "nan", whatever its sign bit.
QString nonFiniteText(double v)
{
    // Non-finite values skip to_chars altogether, so the layout code below only ever sees finite
    // digits.
    if (std::isnan(v))
        return QStringLiteral("nan");
    return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

// Decimal text of an integer, zero-padded to at least width digits after an optional '-'.
void appendPadded(std::string& out, long long value, int width)
{
    char buf[32];
    // A long long needs at most 20 bytes, so this never fails. The '-' is moved ahead of the
    // zeros, so -5 at width 2 gives "-05", not "0-5".
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view digits(buf, static_cast<std::size_t>(res.ptr - buf));
    if (!digits.empty() && digits.front() == '-') {
        out += '-';
        digits.remove_prefix(1);
    }
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out += '0';
    out += digits;
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Case-insensitive comparison of ASCII text against a lower-case ASCII word.
bool equalsAsciiWord(QStringView text, std::string_view lowerWord)
{
    // Only ASCII 'A' to 'Z' are folded, so any non-ASCII character makes the texts differ.
    if (static_cast<std::size_t>(text.size()) != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i) {
        char16_t c = text[static_cast<qsizetype>(i)].unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(lowerWord[i]))
            return false;
    }
    return true;
}

// A shortest scientific text as to_chars writes it ("-1.2345e+02", "1e-05", "0e+00": the
// exponent with a sign and at least two digits), split into its parts.
struct Scientific {
    std::string_view text;
    bool negative;
    char lead;              // the digit before the point
    std::string_view rest;  // the digits after it, if any
    int exponent;
};

Scientific splitScientific(const char* begin, const char* end)
{
    // The empty braces zero exponent, which the loop below adds digits to; rest stays empty when
    // there is no point.
    Scientific s{};
    s.text = std::string_view(begin, static_cast<std::size_t>(end - begin));
    s.negative = *begin == '-';
    const char* digits = s.negative ? begin + 1 : begin;
    s.lead = *digits;
    const char* e = digits + 1;
    if (*e == '.') {
        const char* restBegin = ++e;
        while (*e != 'e')
            ++e;
        s.rest = std::string_view(restBegin, static_cast<std::size_t>(e - restBegin));
    }
    // e points at 'e'. e + 2 skips it and the exponent sign, which to_chars always writes, so
    // "1e-05" gives 5, and then -5 below.
    for (const char* p = e + 2; p != end; ++p)
        s.exponent = s.exponent * 10 + (*p - '0');
    if (e[1] == '-')
        s.exponent = -s.exponent;
    return s;
}

// Python's repr switches to scientific notation outside 1e-4 <= |v| < 1e16.
bool scientificExponent(int exponent) { return exponent < -4 || exponent >= 16; }

// The texts are a few bytes: a loop costs less than a call to memcpy.
char* copyText(char* out, std::string_view text)
{
    for (char c : text)
        *out++ = c;
    return out;
}

// Lays out `sci` at `out` in scientific or plain notation, as Python's repr writes a number;
// returns the end of the text.
char* writeLaidOut(char* out, const Scientific& sci, bool scientific)
{
    if (scientific)
        return copyText(out, sci.text);
    if (sci.negative)
        *out++ = '-';
    // A negative exponent puts the digits after zeros: 1.5e-03 gives "0." plus two zeros, then "1"
    // and "5", which is "0.0015".
    if (sci.exponent < 0) {
        out = copyText(out, "0.");
        out = std::fill_n(out, -sci.exponent - 1, '0');
        *out++ = sci.lead;
        return copyText(out, sci.rest);
    }
    *out++ = sci.lead;
    const auto restIntDigits = static_cast<std::size_t>(sci.exponent);
    // When the digits end before the point, zeros pad them and ".0" follows: 1e+02 gives "100.0".
    // Zero, "0e+00", becomes "0.0" here, and "-0e+00" becomes "-0.0".
    if (sci.rest.size() <= restIntDigits) {
        out = copyText(out, sci.rest);
        out = std::fill_n(out, restIntDigits - sci.rest.size(), '0');
        return copyText(out, ".0");
    }
    // The digits go on past the point: 1.2345e+02 gives "12", then ".", then "345", which is
    // "123.45".
    out = copyText(out, sci.rest.substr(0, restIntDigits));
    *out++ = '.';
    return copyText(out, sci.rest.substr(restIntDigits));
}

// The float's own shortest digits, laid out in the notation its digits (Python's repr) or its
// value choose; "nan", "inf", "-inf".
char* writeFloat32(char* out, float v, bool notationByValue)
{
    if (std::isnan(v))
        return copyText(out, "nan");
    if (std::isinf(v))
        return copyText(out, v < 0 ? "-inf" : "inf");
    // Scientific form, since the plain form writes every integer digit (123456792, not ...90).
    char buf[FLOAT32_TEXT_MAX_BYTES];
    const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const Scientific sci = splitScientific(buf, end);
    const double magnitude = std::fabs(static_cast<double>(v));
    // By value, the float's exact magnitude picks the notation, and zero is always plain. By
    // digits, the exponent of the shortest text decides. The two differ only when the value lies
    // just below a boundary while its shortest digits round up to it.
    const bool scientific = notationByValue
                                ? magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)
                                : scientificExponent(sci.exponent);
    return writeLaidOut(out, sci, scientific);
}

QString float32TextOf(float v, bool notationByValue)
{
    // FLOAT32_TEXT_MAX_BYTES bounds both the scientific text and its plain layout.
    char buf[FLOAT32_TEXT_MAX_BYTES];
    const char* end = writeFloat32(buf, v, notationByValue);
    return QString::fromLatin1(buf, static_cast<int>(end - buf));
}

}  // namespace

QString shortestNumberText(double v)
{
    if (!std::isfinite(v))
        return nonFiniteText(v);
    // At most 24 bytes either way: "-1.2345678901234567e-308", "-0.00012345678901234567".
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const Scientific sci = splitScientific(buf, res.ptr);
    char out[32];
    const char* end = writeLaidOut(out, sci, scientificExponent(sci.exponent));
    return QString::fromLatin1(out, static_cast<int>(end - out));
}

// The float is widened first, so this gives the shortest digits of the double: 0.1f prints as
// "0.10000000149011612", not as "0.1".
QString shortestNumberText(float v) { return shortestNumberText(static_cast<double>(v)); }

QString float32Text(float v) { return float32TextOf(v, false); }

char* writeFloat32TextByValue(char* out, float v) { return writeFloat32(out, v, true); }

QString float32TextByValue(float v) { return float32TextOf(v, true); }

QString fixedText(double v, int decimals)
{
    if (!std::isfinite(v))
        return nonFiniteText(v);
    // A negative count is treated as 0, which gives no point and no fraction.
    if (decimals < 0)
        decimals = 0;
    // Sign, up to 309 integer digits, point and the requested fraction digits.
    std::string buf(static_cast<std::size_t>(decimals) + 330, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                   std::chars_format::fixed, decimals);
    // If to_chars fails, the result is an empty string rather than cut-off text.
    if (res.ec != std::errc())
        return {};
    return QString::fromLatin1(buf.data(), static_cast<int>(res.ptr - buf.data()));
}

std::optional<qint64> parseInteger(QStringView text)
{
    text = text.trimmed();
    std::string ascii;
    qsizetype i = 0;
    // The '+' is dropped rather than copied, because from_chars does not accept a leading '+'. A
    // sign with no digits after it, or empty text, is refused.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
        ascii += static_cast<char>(text[i].unicode());
    }
    qint64 value = 0;
    // from_chars reports a value outside qint64 as an error, so too many digits give nullopt
    // rather than a wrapped number.
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const QStringView body = text.mid(i);
    // The special words are matched after the sign in any ASCII case, and copysign keeps "-nan"
    // negative.
    if (equalsAsciiWord(body, "nan"))
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    if (equalsAsciiWord(body, "inf") || equalsAsciiWord(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();

    // digits [. digits] | . digits, then optionally e/E [sign] digits.
    std::string ascii = negative ? "-" : "";
    int intDigits = 0, fracDigits = 0;
    // Decimal position of the first non-zero significant digit, relative to the point, to
    // tell overflow from underflow when from_chars reports the value out of range.
    long long firstNonZero = 0;
    bool sawNonZero = false;
    int firstNonZeroIndex = -1;  // among the integer digits
    // The digits are copied into ASCII text so that from_chars, which reads only ASCII, can parse
    // what was checked here.
    for (; i < text.size() && isAsciiDigit(text[i]); ++i, ++intDigits) {
        ascii += static_cast<char>(text[i].unicode());
        if (firstNonZeroIndex < 0 && text[i] != u'0')
            firstNonZeroIndex = intDigits;
    }
    if (firstNonZeroIndex >= 0) {
        sawNonZero = true;
        // This is the power of ten of the first non-zero integer digit: for "0123" the index is 1
        // and there are 4 digits, so 4 - 1 - 1 = 2, the hundreds.
        firstNonZero = intDigits - 1 - firstNonZeroIndex;
    }
    if (i < text.size() && text[i] == u'.') {
        ascii += '.';
        for (++i; i < text.size() && isAsciiDigit(text[i]); ++i) {
            ++fracDigits;
            ascii += static_cast<char>(text[i].unicode());
            if (!sawNonZero && text[i] != u'0') {
                sawNonZero = true;
                // In the fraction the place is negative: for "0.001" the '1' is the third digit,
                // so -3.
                firstNonZero = -fracDigits;
            }
        }
    }
    // A lone "." or a sign alone has no digits and is refused, while ".5" and "5." are both
    // accepted.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ascii += static_cast<char>(text[i].unicode());
            ++i;
        }
        int expDigits = 0;
        for (; i < text.size() && isAsciiDigit(text[i]); ++i, ++expDigits) {
            ascii += static_cast<char>(text[i].unicode());
            if (exponent < 1'000'000'000)  // saturate: only the direction matters beyond this
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        // An 'e' without exponent digits, as in "1e" or "1e+", is refused rather than read as 1.
        if (expDigits == 0)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;

    double value = 0.0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                     std::chars_format::general);
    if (res.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    // from_chars leaves value untouched when the result is out of range, so the direction is
    // judged here. The number is about 10 to the power firstNonZero + exponent: "1e400" gives 0 +
    // 400 > 0, so infinity, and "1e-400" gives -400, so zero, with the sign kept.
    if (res.ec == std::errc::result_out_of_range) {
        const bool overflow = sawNonZero && firstNonZero + exponent > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }
    if (res.ec != std::errc())
        return std::nullopt;
    return value;
}

QString localDateTimeText(qint64 epochSeconds, std::string_view format)
{
    // A value that time_t cannot hold gives empty text instead of a wrapped time.
    if (epochSeconds < std::numeric_limits<std::time_t>::min() ||
        epochSeconds > std::numeric_limits<std::time_t>::max())
        return {};
    const auto t = static_cast<std::time_t>(epochSeconds);
    // localtime_r need not notice a changed TZ by itself.
    tzset();
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};

    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' at the very end of the format has no letter after it and is written as it is.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char d = format[++i];
        // The year is worked out in long long, so adding 1900 cannot overflow int.
        const long long year = static_cast<long long>(tm.tm_year) + 1900;
        switch (d) {
        case 'Y': appendPadded(out, year, 4); break;
        // floorMod keeps two digits for years before year 0: year -1 gives "99".
        case 'y': appendPadded(out, floorMod(year, 100), 2); break;
        case 'm': appendPadded(out, tm.tm_mon + 1, 2); break;
        case 'd': appendPadded(out, tm.tm_mday, 2); break;
        case 'H': appendPadded(out, tm.tm_hour, 2); break;
        case 'M': appendPadded(out, tm.tm_min, 2); break;
        case 'S': appendPadded(out, tm.tm_sec, 2); break;
        case 'j': appendPadded(out, tm.tm_yday + 1, 3); break;
        case '%': out += '%'; break;
        // Unknown directives are written back unchanged, '%' and letter.
        default:
            out += '%';
            out += d;
            break;
        }
    }
    return QString::fromUtf8(out.data(), static_cast<int>(out.size()));
}

qint64 floorDiv(qint64 a, qint64 b)
{
    if (b == 0)
        throw std::domain_error("textfmt::floorDiv: division by zero");
    // The one quotient that overflows: INT64_MIN / -1.
    if (b == -1 && a == std::numeric_limits<qint64>::min())
        throw std::overflow_error("textfmt::floorDiv: quotient out of range");
    qint64 q = a / b;
    // C++ division rounds toward zero, so it is moved down one when the signs differ and the
    // division is not exact: -7 / 2 gives -3, then -4.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    if (b == 0)
        throw std::domain_error("textfmt::floorMod: division by zero");
    if (b == -1)
        return 0;  // also avoids the trapping INT64_MIN % -1
    qint64 r = a % b;
    // The remainder takes the divisor's sign: -7 % 2 gives -1, then -1 + 2 = 1.
    if (r != 0 && ((r < 0) != (b < 0)))
        r += b;
    return r;
}

// Builds "id: name (desc)": 42, "Foo", "bar" gives "42: Foo (bar)".
QString tagLabel(qint64 tagId, const QString& name, const QString& desc)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(tagId));
    const QLatin1String id(buf, static_cast<int>(res.ptr - buf));
    const QLatin1String afterId(": "), beforeDesc(" (");
    // Sized once: appended piece by piece, a label of megabytes would keep up to twice its size.
    QString label;
    label.reserve(id.size() + afterId.size() + name.size() + beforeDesc.size() + desc.size() + 1);
    label += id;
    label += afterId;
    label += name;
    label += beforeDesc;
    label += desc;
    label += QLatin1Char(')');
    return label;
}

std::optional<qint64> tagIdFromLabel(const QString& label)
{
    const QString stripped = label.trimmed();
    // Only the text before the first ':' is read as the id. It must be a plain integer, trimmed as
    // parseInteger allows.
    const int colon = stripped.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    return parseInteger(QStringView(stripped).left(colon));
}

QString tagNameFromLabel(const QString& label)
{
    const int colon = label.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    // The name runs from the first ':' to the first '(' after it, or to the end when there is
    // none, and is trimmed.
    const int paren = label.indexOf(QLatin1Char('('), colon + 1);
    const int end = paren < 0 ? label.size() : paren;
    return label.mid(colon + 1, end - colon - 1).trimmed();
}

QString csvField(const QString& field)
{
    bool needsQuotes = false;
    for (const QChar c : field) {
        // Quotes are needed only for a comma, a quote mark, CR or LF; any other text is written as
        // it is.
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return field;
    QString quoted = field;
    // Quote marks are doubled inside the quotes: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvRow(const QStringList& fields)
{
    // A row of one empty field would otherwise be a bare "\r\n", a blank line that holds no field
    // at all.
    if (fields.size() == 1 && fields.front().isEmpty())
        return QStringLiteral("\"\"\r\n");
    QString row;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += QLatin1Char(',');
        row += csvField(fields[i]);
    }
    row += QStringLiteral("\r\n");
    return row;
}

namespace {

bool isLineBreak(QChar c)
{
    // Besides CR and LF, the Unicode line and paragraph separators also end the first line.
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// How many characters of `text` textStart keeps; all of them when nothing is cut.
int keptChars(const QString& text, int maxChars, bool firstLineOnly)
{
    // maxChars is clamped to 0 up to the text's length, counted in UTF-16 units.
    int end = std::min(text.size(), std::max(maxChars, 0));
    if (firstLineOnly) {
        for (int i = 0; i < end; ++i) {
            if (isLineBreak(text[i])) {
                end = i;
                break;
            }
        }
    }
    // A cut right after a high surrogate would split a surrogate pair, so that unit is dropped
    // too. This is checked only when something is cut.
    if (end < text.size() && end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return end;
}

// The start of `text` between `quote` marks, and its length when it is cut.
QString excerpt(const QString& text, const QString& quote)
{
    const int kept = keptChars(text, QUOTED_TEXT_MAX_CHARS, true);
    if (kept == text.size())
        return quote + text + quote;
    // When the text is cut, the count given is its full length, so a reader can tell how much was
    // left out.
    return quote + text.left(kept) + QChar(0x2026) + quote + QStringLiteral(" (") +
           QString::number(text.size()) + QStringLiteral(" characters)");
}

}  // namespace

QString textStart(const QString& text, int maxChars, bool firstLineOnly)
{
    const int kept = keptChars(text, maxChars, firstLineOnly);
    // The ellipsis is added only when something was cut.
    return kept == text.size() ? text : text.left(kept) + QChar(0x2026);
}

QString quotedFileText(const QString& text, QChar quote)
{
    // The quote character becomes a one-character string, on both sides of the excerpt.
    return excerpt(text, quote);
}

QString fileTextExcerpt(const QString& text)
{
    // An empty quote string gives the same excerpt without any quote marks.
    return excerpt(text, QString());
}

}  // namespace textfmt
