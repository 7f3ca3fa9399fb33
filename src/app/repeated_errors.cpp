#include "app/repeated_errors.h"

#include <algorithm>
#include <utility>

namespace {

// A description is kept for a summary line: a message of megabytes is not.
constexpr int kMostDescriptionChars = 1000;

}  // namespace

RepeatedErrors::RepeatedErrors(std::size_t mostErrors) : mostErrors_(mostErrors) {}

bool RepeatedErrors::occurred(const QString& key, const QString& description)
{
    const auto same =
        std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.key == key; });
    if (same != seen_.end()) {
        same->lastDescription = description.left(kMostDescriptionChars);
        ++same->repeats;
        seen_.splice(seen_.begin(), seen_, same);
        return false;
    }
    seen_.push_front({key, description.left(kMostDescriptionChars), 0});
    if (seen_.size() > mostErrors_) {
        // Its repeats are still owed a summary.
        if (seen_.back().repeats > 0)
            summariesOfForgotten_ << summaryOf(seen_.back());
        seen_.pop_back();
    }
    return true;
}

QStringList RepeatedErrors::takeSummaries()
{
    QStringList lines = std::exchange(summariesOfForgotten_, {});
    for (Seen& s : seen_) {
        if (s.repeats == 0)
            continue;
        lines << summaryOf(s);
        s.repeats = 0;
    }
    return lines;
}

QString RepeatedErrors::summaryOf(const Seen& seen)
{
    return QStringLiteral("Unhandled exception repeated %1 more times (its trace was logged the "
                          "first time); the last: %2")
        .arg(seen.repeats)
        .arg(seen.lastDescription);
}
