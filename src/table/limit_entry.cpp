/*
 * Turns the texts of the two limit cells into an outcome for on_cell_changed. An empty cell means
 * wait, unparsable text gives an error message, and a parsed pair is accepted only when upper
 * exceeds lower. Underscores between digits are stripped before textfmt::parseReal reads the
 * number.
 */
#include "table/limit_entry.h"

#include "support/text_format.h"

namespace table_limits {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Drops each underscore that has a digit on both sides; any other underscore stays and makes
// the parse fail.
QString withoutDigitGrouping(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // "1_000" loses its underscore and reads as 1000; "_1", "1_" and "1__0" keep theirs.
        const bool grouping = c == QLatin1Char('_') && i > 0 && i + 1 < text.size() &&
                              isAsciiDigit(text.at(i - 1)) && isAsciiDigit(text.at(i + 1));
        if (!grouping)
            out.append(c);
    }
    return out;
}

QString conversionError(const QString& text)
{
    return QStringLiteral("could not convert string to float: '") + text + QLatin1Char('\'');
}

}  // namespace

std::optional<double> parseLimitText(const QString& text)
{
    return textfmt::parseReal(withoutDigitGrouping(text));
}

LimitEntry evaluateLimitTexts(const QString& upperText, const QString& lowerText)
{
    LimitEntry entry;
    // Either cell empty returns Incomplete with both values at 0; text of only spaces is not empty
    // and goes on to parsing.
    if (upperText.isEmpty() || lowerText.isEmpty())
        return entry;
    const auto upper = parseLimitText(upperText);
    if (!upper) {
        entry.outcome = LimitEntry::Outcome::NotANumber;
        entry.error = conversionError(upperText);
        return entry;
    }
    const auto lower = parseLimitText(lowerText);
    if (!lower) {
        entry.outcome = LimitEntry::Outcome::NotANumber;
        entry.error = conversionError(lowerText);
        return entry;
    }
    entry.upper = *upper;
    entry.lower = *lower;
    entry.outcome =
        *upper > *lower ? LimitEntry::Outcome::Accepted : LimitEntry::Outcome::Unordered;
    return entry;
}

}  // namespace table_limits
