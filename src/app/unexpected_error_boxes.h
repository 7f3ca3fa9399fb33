#pragma once

// The "Unexpected Error" boxes of the unhandled-error hook, one at a time. A box runs a modal
// loop: opened inside a drawing, that loop would run the event loop while the drawing is half
// done (QCustomPlot drops a replot asked for meanwhile, a widget's painter stays open), and a box
// opened inside another box's loop nests ever deeper while an error recurs. So a box opens only
// when no other is open and no drawing runs; until then it waits, and an error that repeats
// the open or a waiting one (same type, message and throw site) adds to its count instead of
// opening a box of its own.

#include <QString>

#include <deque>
#include <functional>

class UnexpectedErrorBoxes {
public:
    // `show` shows one box modally and returns once it has been closed.
    explicit UnexpectedErrorBoxes(std::function<void(const QString& text)> show);

    // The box for an error: shown now, or when `inDrawing`, later from the event loop. `key`
    // tells repeats of one error apart from other errors.
    void report(const QString& key, const QString& text, bool inDrawing);

private:
    struct Waiting {
        QString key;
        QString text;
        int count = 1;
    };

    void showWaiting();
    void showWaitingSoon();

    std::function<void(const QString&)> show_;
    std::deque<Waiting> waiting_;
    bool open_ = false;
    bool showScheduled_ = false;
    QString openKey_;
    int foldedIntoOpen_ = 0;
};
