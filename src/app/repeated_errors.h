#pragma once

// Which unhandled errors were logged already. An error that recurs (a paint or a timer's slot
// that fails on every run) would otherwise write its whole trace, some kilobytes, each time:
// megabytes a minute on a screen left running. So the first occurrence of an error is logged
// with its trace, and repeats of it (the same type, thrown at the same place, whatever the
// message) are only counted, for a summary line now and then.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <list>

class RepeatedErrors {
public:
    // `mostErrors`: how many different errors are remembered; beyond that the one reported
    // longest ago is forgotten, and logged with its trace again should it recur.
    explicit RepeatedErrors(std::size_t mostErrors);

    // Records one occurrence of the error `key`, described by `description` (its type, message
    // and where it was thrown); true when it is new, to be logged whole.
    bool occurred(const QString& key, const QString& description);

    // One line per error that repeated since the last call, saying how often, with the last
    // message; the counts start again from zero.
    QStringList takeSummaries();

private:
    struct Seen {
        QString key;
        QString lastDescription;
        long long repeats = 0;  // since the last summary
    };

    static QString summaryOf(const Seen& seen);

    std::size_t mostErrors_;
    std::list<Seen> seen_;  // the most recently reported first
    QStringList summariesOfForgotten_;
};
