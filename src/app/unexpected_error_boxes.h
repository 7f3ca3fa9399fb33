#pragma once

// The "Unexpected Error" boxes of the unhandled-error hook. A box runs a modal loop: opened in
// the middle of our code (a paint, a replot, the plot's update of the table), that code would
// stay half done behind the box, holding what it holds, and a box opened inside another box's
// loop nests ever deeper while an error recurs. So a box is never opened where the error is
// reported: it waits for the event loop, once the code that failed has returned, and for the
// box before it to close. Only at a terminate, where no event loop comes again, is it shown at
// once.
//
// An error storm leaves the user only a few boxes to answer. Errors of one kind (error_kind in
// repeated_errors.h, whatever their messages) share one box, which shows the first and counts
// the others that came before it could open; and only a few boxes wait at a time: errors beyond
// those are counted into a last box that points to the log. Repeats are counted in the log by
// the hook alone.
//
// Once the box of an error that ends the process is open, no other opens: its modal loop runs
// the timers and paints that may fail again, and the process ends when it closes.

#include <QString>

#include <cstddef>
#include <deque>
#include <functional>

class UnexpectedErrorBoxes {
public:
    // `show` shows one box modally and returns once it has been closed.
    explicit UnexpectedErrorBoxes(std::function<void(const QString& text)> show);

    // The box for an error of kind `key`, from the event loop; none once the process ends.
    void report(const QString& key, const QString& text);

    // The box for the error that ends the process, shown now, whatever else is open or waiting.
    void showNow(const QString& text) noexcept;

private:
    struct Waiting {
        QString key;
        QString text;
        long long count = 1;
    };

    void showWaiting();
    void showWaitingSoon();
    void show(const QString& text) noexcept;

    std::function<void(const QString&)> show_;
    std::deque<Waiting> waiting_;
    long long notWaiting_ = 0;  // errors counted into the last box
    bool open_ = false;
    bool showScheduled_ = false;
    bool ending_ = false;  // the box of the error that ends the process is open
    QString openKey_;
};
