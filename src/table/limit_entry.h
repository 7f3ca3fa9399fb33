#pragma once

#include <QString>

#include <optional>

// How the two limit cells of a row are read back into the row, apart from the widget.
namespace table_limits {

// A real as the limit cells accept it: parseReal's rules, plus single underscores between two
// digits as digit grouping ("1_000"). nullopt when the text is no number.
std::optional<double> parseLimitText(const QString& text);

struct LimitEntry {
    enum class Outcome {
        Incomplete,  // a cell is empty: nothing to do yet
        NotANumber,  // `error` says which text failed
        Unordered,   // upper <= lower, or NaN: ignored silently
        Accepted,    // store upper and lower
    };
    Outcome outcome = Outcome::Incomplete;
    double upper = 0.0;
    double lower = 0.0;
    QString error;
};

// The upper text is read first, so with both texts bad the error is about the upper one.
LimitEntry evaluateLimitTexts(const QString& upperText, const QString& lowerText);

}  // namespace table_limits
