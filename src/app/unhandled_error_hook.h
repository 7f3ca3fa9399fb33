#pragma once

// The one place where errors that nothing else caught end: they are logged as
// "Unhandled exception" and shown in an "Unexpected Error" box, and the program goes on.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// Logs the error with its trace at error level, then shows the trace in a critical box without
// parent; a failure while formatting or showing the box is swallowed. `tb` holds the frames
// where the error arose, outermost first. The box waits while another is open, and an error
// raised while a widget paints or a plot replots gets its box once that drawing has ended, from
// the event loop (unexpected_error_boxes.h); a repeat of the open or a waiting box's error adds
// to its count.
void qt_exception_hook(const QString& exctype, const QString& value, const QStringList& tb);

// "Traceback (most recent call last):", the frames, then "<type>: <message>", each line ending
// with a line break.
QString format_trace_text(const QString& exctype, const QString& value, const QStringList& tb);

// Hands `error` to qt_exception_hook with its type name and message.
void report_unhandled_exception(const std::exception_ptr& error, const QStringList& frames);

// Makes qt_exception_hook the receiver of errors that leave main() or otherwise end in
// std::terminate (after the report the process ends with exit code 1), and of the errors that
// other modules' slots catch at the Qt boundary (slot_guard). Installing it again changes nothing.
void install_unhandled_error_hook();

// What shows the box; tests replace it to see the text or to make showing it fail. Returns the
// previous one.
using UnexpectedErrorBox = std::function<void(const QString& traceText)>;
UnexpectedErrorBox set_unexpected_error_box(UnexpectedErrorBox box);

// The application object: an error that escapes a slot or an event handler while Qt delivers an
// event reaches qt_exception_hook, and the event loop goes on with the next event. A widget whose
// paint failed is painted once more (failed_paints.h).
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
