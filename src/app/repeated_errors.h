#pragma once

// Which unhandled errors were logged already. An error that recurs (a paint or a timer's slot
// that fails on every run) would otherwise write its whole trace, some kilobytes, each time:
// megabytes a minute on a screen left running. So the first occurrence of a kind of error is
// logged with its trace, and repeats of it are only counted, for a summary line now and then.
//
// A kind is a path: the error's type and the frames it was thrown through (error_kind). One throw
// statement reached from different callers (a helper that throws for them, the C++ library's
// own `at()` or `stoi`) makes different kinds, each logged whole.
//
// A repeat line points to the kind's trace, so that trace must still be in the kept log files:
// each trace is remembered with the log file generation (log_config::log_file_generation) it
// was logged under, and once the log has gone on to a new file, the kind is logged whole again.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// The kind of an error of type `exctype` thrown through the frames `tb` (outermost first): the
// type and the frames from the innermost event loop inwards. How deeply the event loop was
// nested (a box's own loop runs the timers and paints too) does not change the kind.
QString error_kind(const QString& exctype, const QStringList& tb);

// A short name of a kind for the log: the same for the same kind in every run.
QString kind_id(const QString& kind);

class RepeatedErrors {
public:
    // `mostErrors`: how many different kinds are remembered; beyond that the one reported
    // longest ago is forgotten, and logged with its trace again should it recur.
    explicit RepeatedErrors(std::size_t mostErrors);

    // Records one occurrence of an error of `kind`, described by `description` (its type,
    // message and where it was thrown), whose whole record (with its trace) is `record`, while
    // the log writes to the file of `generation`. True when the record is to be logged now: the
    // kind is new, or its trace was logged into an earlier file. False: counted as a repeat.
    bool occurred(const QString& kind, const QString& description, const QString& record,
                  std::uint64_t generation);

    // The record of a kind was logged again under `generation`.
    void traceLogged(const QString& kind, std::uint64_t generation);

    struct Summary {
        QString kind;
        QString line;    // "Unhandled exception repeated N more times (kind K; ...); the last: ..."
        QString record;  // the kind's whole record
        std::uint64_t traceGeneration = 0;  // under which its record was last logged
    };

    // One summary per kind that repeated since the last call, saying how often, with the last
    // message; the counts start again from zero.
    std::vector<Summary> takeSummaries();

private:
    struct Seen {
        QString kind;
        QString record;
        std::uint64_t traceGeneration = 0;
        QString lastDescription;
        long long repeats = 0;  // since the last summary
    };

    static Summary summaryOf(const Seen& seen);

    std::size_t mostErrors_;
    std::list<Seen> seen_;       // the most recently reported first
    std::vector<Seen> forgotten_;  // forgotten with repeats still owed a summary
};
