#include "app/unhandled_error_hook.h"

#include "shims/slot_guard.h"
#include "shims/throw_trace.h"

#include "app/error_text.h"
#include "app/failed_paints.h"
#include "app/unexpected_error_boxes.h"
#include "plot/drawing_repair.h"
#include "shims/ui_seam.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>

#include <spdlog/spdlog.h>

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <typeinfo>
#include <utility>

namespace {

void showErrorBox(const QString& traceText)
{
    ui_seam::critical(nullptr, QStringLiteral("Unexpected Error"), traceText);
}

UnexpectedErrorBox& errorBox()
{
    static UnexpectedErrorBox box = showErrorBox;
    return box;
}

UnexpectedErrorBoxes& boxes()
{
    static UnexpectedErrorBoxes shown([](const QString& text) { errorBox()(text); });
    return shown;
}

// What makes two reports the same error: type, message and the frame that threw (the last
// file frame; the delivery line after it may differ).
QString errorKey(const QString& exctype, const QString& value, const QStringList& tb)
{
    QString throwSite;
    for (auto frame = tb.crbegin(); frame != tb.crend() && throwSite.isEmpty(); ++frame)
        if (frame->startsWith(QLatin1String("  File ")))
            throwSite = *frame;
    return exctype + QLatin1Char('\n') + value + QLatin1Char('\n') + throwSite;
}

// A box needs the application object and its thread.
bool canShowBox()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

QString eventTypeName(QEvent::Type type)
{
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QStringLiteral("event %1").arg(static_cast<int>(type));
}

// Where the error was thrown; where it is caught, and said so, when the throw was not recorded.
QStringList framesWhereThrown(const std::exception_ptr& error)
{
    const QStringList thrown = throw_trace::frames_of(error);
    if (!thrown.isEmpty())
        return thrown;
    return QStringList{QStringLiteral(
               "  Where the error was caught; where it was thrown is not known:")} +
           throw_trace::current_frames();
}

std::atomic<bool> g_terminating{false};
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    if (error && !g_terminating.exchange(true)) {
        report_unhandled_exception(error, framesWhereThrown(error));
        std::_Exit(EXIT_FAILURE);
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

}  // namespace

QString format_trace_text(const QString& exctype, const QString& value, const QStringList& tb)
{
    QString text = QStringLiteral("Traceback (most recent call last):\n");
    for (const QString& frame : tb)
        text += frame + QLatin1Char('\n');
    text += value.isEmpty() ? exctype : exctype + QStringLiteral(": ") + value;
    text += QLatin1Char('\n');
    return text;
}

void qt_exception_hook(const QString& exctype, const QString& value, const QStringList& tb)
{
    spdlog::error("Unhandled exception\n" + format_trace_text(exctype, value, tb).toStdString());
    try {
        if (!canShowBox())
            return;
        const bool inPaint = failed_paints::painting();
        if (inPaint)
            failed_paints::paint_failed();
        boxes().report(errorKey(exctype, value, tb), format_trace_text(exctype, value, tb),
                       inPaint || plot_drawing::any_replot_running());
    } catch (...) {
        // Reporting must never raise a second error.
    }
}

void report_unhandled_exception(const std::exception_ptr& error, const QStringList& frames)
{
    QString type = QStringLiteral("unknown exception");
    QString value;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        type = demangled_type_name(typeid(e));
        value = QString::fromUtf8(e.what());
    } catch (...) {
        if (const std::type_info* thrown = abi::__cxa_current_exception_type())
            type = demangled_type_name(*thrown);
    }
    qt_exception_hook(type, value, frames);
}

void install_unhandled_error_hook()
{
    // Installed again, it must not take itself for the handler before it: an end without an
    // error would call it again and again.
    if (const std::terminate_handler previous = std::set_terminate(onTerminate);
        previous != onTerminate)
        g_previousTerminate = previous;
    // Errors that the other modules' slots catch at the Qt boundary end here too.
    slot_guard::set_error_sink([](const std::exception_ptr& error) {
        report_unhandled_exception(error, framesWhereThrown(error));
    });
}

UnexpectedErrorBox set_unexpected_error_box(UnexpectedErrorBox box)
{
    return std::exchange(errorBox(), std::move(box));
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Taken before delivery: the handler may delete the receiver before it throws.
    const char* receiverClass = receiver ? receiver->metaObject()->className() : "no receiver";
    const QEvent::Type type = event ? event->type() : QEvent::None;
    std::optional<failed_paints::PaintDelivery> painting;
    if (type == QEvent::Paint)
        painting.emplace(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QStringList frames = framesWhereThrown(error);
        frames << QStringLiteral("  While delivering %1 to %2")
                      .arg(eventTypeName(type), QString::fromLatin1(receiverClass));
        report_unhandled_exception(error, frames);
        return false;
    }
}
