#include "app/repeated_errors.h"

#include <QCryptographicHash>

#include <algorithm>
#include <utility>

namespace {

// A description is kept for a summary line: a message of megabytes is not.
constexpr int kMostDescriptionChars = 1000;
// Hex digits of a kind's name: enough to tell apart the kinds of one log.
constexpr int kKindIdDigits = 8;

// Where an event loop hands out its events: Qt's event dispatchers, QEventLoop and
// QCoreApplication all do it in a `processEvents`.
bool isEventLoopFrame(const QString& frame)
{
    return frame.contains(QLatin1String("::processEvents("));
}

}  // namespace

QString error_kind(const QString& exctype, const QStringList& tb)
{
    int from = 0;
    for (int i = tb.size(); i-- > 0;)
        if (isEventLoopFrame(tb[i])) {
            from = i + 1;
            break;
        }
    return exctype + QLatin1Char('\n') + tb.mid(from).join(QLatin1Char('\n'));
}

QString kind_id(const QString& kind)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(kind.toUtf8(), QCryptographicHash::Sha1).toHex().left(kKindIdDigits));
}

RepeatedErrors::RepeatedErrors(std::size_t mostErrors) : mostErrors_(mostErrors) {}

bool RepeatedErrors::occurred(const QString& kind, const QString& description,
                              const QString& record, std::uint64_t generation)
{
    const auto same =
        std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.kind == kind; });
    if (same != seen_.end()) {
        seen_.splice(seen_.begin(), seen_, same);
        if (same->traceGeneration != generation) {
            // Its repeats so far stay counted; the record logged now is the one they point to.
            same->record = record;
            same->traceGeneration = generation;
            return true;
        }
        same->lastDescription = description.left(kMostDescriptionChars);
        ++same->repeats;
        return false;
    }
    seen_.push_front({kind, record, generation, description.left(kMostDescriptionChars), 0});
    if (seen_.size() > mostErrors_) {
        if (seen_.back().repeats > 0)
            forgotten_.push_back(std::move(seen_.back()));
        seen_.pop_back();
    }
    return true;
}

void RepeatedErrors::traceLogged(const QString& kind, std::uint64_t generation)
{
    for (Seen& s : seen_)
        if (s.kind == kind)
            s.traceGeneration = generation;
}

std::vector<RepeatedErrors::Summary> RepeatedErrors::takeSummaries()
{
    std::vector<Summary> summaries;
    for (const Seen& s : std::exchange(forgotten_, {}))
        summaries.push_back(summaryOf(s));
    for (Seen& s : seen_) {
        if (s.repeats == 0)
            continue;
        summaries.push_back(summaryOf(s));
        s.repeats = 0;
    }
    return summaries;
}

RepeatedErrors::Summary RepeatedErrors::summaryOf(const Seen& seen)
{
    const QString line = QStringLiteral("Unhandled exception repeated %1 more times (kind %2; its "
                                        "trace is logged under that kind); the last: %3")
                             .arg(seen.repeats)
                             .arg(kind_id(seen.kind), seen.lastDescription);
    return {seen.kind, line, seen.record, seen.traceGeneration};
}
