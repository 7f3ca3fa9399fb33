#pragma once

// The one place where errors that nothing else caught end: they are logged as
// "Unhandled exception" and shown in an "Unexpected Error" box, and the program goes on.
// Reporting cannot fail: each step (naming the error's frames and type, formatting, logging,
// asking for the box) falls back to less when it fails, down to a fixed text, and nothing of
// the report escapes to Qt or to std::terminate.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// Logs the error with its trace at error level, then asks for a critical box without parent that
// shows the trace. The box opens from the event loop, once the code that failed has returned and
// any box before it has closed (unexpected_error_boxes.h). The record is "Unhandled exception",
// the trace, then "(kind K)": an error of a kind that occurred before (the same type, thrown
// through the same calls: repeated_errors.h) is not logged with its trace again but counted,
// and the counts are logged now and then ("Unhandled exception repeated N more times (kind K;
// ...)"), until the log goes on to a new file: then the kind is logged whole again.
void qt_exception_hook(const QString& exctype, const QString& value,
                       const QStringList& tb) noexcept;

// "Traceback (most recent call last):", the frames, then "<type>: <message>", each line ending
// with a line break.
QString format_trace_text(const QString& exctype, const QString& value, const QStringList& tb);

// Hands `error` to qt_exception_hook with its type name, message and the frames where it was
// thrown.
void report_unhandled_exception(const std::exception_ptr& error) noexcept;

// Makes qt_exception_hook the receiver of errors that leave main() or otherwise end in
// std::terminate (their box is shown at once, wherever they arose; then the counted repeats are
// logged and the process ends with exit code 1), and of the errors that other modules' slots
// catch at the Qt boundary (slot_guard). While that box is open no other box opens, and another
// terminate, on any thread, logs its error and the counted repeats and ends the process with
// exit code 1 at once. Installing it again changes nothing.
void install_unhandled_error_hook();

// Logs the repeats counted since the last time: done a minute after a repeat, when the event
// loop ends and before a terminate ends the process. A kind whose trace was logged into an
// earlier log file has its record logged again after its line.
void log_counted_repeats() noexcept;

// Forgets which errors occurred, so that the next of each is logged with its trace (tests).
void forget_reported_errors();

// What shows the box; tests replace it to see the text or to make showing it fail. Returns the
// previous one.
using UnexpectedErrorBox = std::function<void(const QString& traceText)>;
UnexpectedErrorBox set_unexpected_error_box(UnexpectedErrorBox box);

// The application object: an error that escapes a slot or an event handler while Qt delivers an
// event reaches qt_exception_hook, and the event loop goes on with the next event. A widget whose
// paint failed is painted again (failed_paints.h).
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
