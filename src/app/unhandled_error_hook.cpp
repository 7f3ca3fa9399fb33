#include "app/unhandled_error_hook.h"

#include "shims/slot_guard.h"
#include "shims/throw_trace.h"

#include "app/app_constants.h"
#include "app/error_text.h"
#include "app/failed_paints.h"
#include "app/repeated_errors.h"
#include "app/unexpected_error_boxes.h"
#include "log_config/log_config.h"
#include "shims/ui_seam.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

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

// A box needs the application object and its thread.
bool canShowBox()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

// When the box of an error is shown.
enum class BoxAt {
    EventLoop,  // once the code that failed has returned
    Now,        // the process ends
    Never,      // the process ends while the box of the error that ends it is open
};

// ---- Repeats ----------------------------------------------------------------------------------

std::mutex g_repeatsLock;
bool g_summaryScheduled = false;  // under the lock

RepeatedErrors& repeats()
{
    static RepeatedErrors seen(app_const::REMEMBERED_ERRORS);
    return seen;
}

// A repeat was counted: the counts are logged a while later from the event loop (and when the
// process ends).
void scheduleRepeatSummary()
{
    if (!canShowBox())
        return;
    {
        const std::lock_guard<std::mutex> lock(g_repeatsLock);
        if (std::exchange(g_summaryScheduled, true))
            return;
    }
    QTimer::singleShot(app_const::REPEATED_ERRORS_SUMMARY_MS, QCoreApplication::instance(),
                       log_counted_repeats);
}

// "<type>: <message>", or the type alone for an error without a message.
QString typeAndMessage(const QString& exctype, const QString& value)
{
    return value.isEmpty() ? exctype : exctype + QStringLiteral(": ") + value;
}

// The throw site: the innermost file frame (a delivery line after it may differ).
QString throwSite(const QStringList& tb)
{
    for (auto frame = tb.crbegin(); frame != tb.crend(); ++frame)
        if (frame->startsWith(QLatin1String("  File ")))
            return frame->trimmed();
    return QString();
}

// True when the error is to be logged whole now; false when it is counted as a repeat.
bool logWhole(const QString& kind, const QString& exctype, const QString& value,
              const QStringList& tb, const QString& record)
{
    QString description = typeAndMessage(exctype, value);
    const QString site = throwSite(tb);
    if (!site.isEmpty())
        description += QStringLiteral(" (thrown at ") + site + QLatin1Char(')');
    // Read before the record is written: should that write begin a new file, the next
    // occurrence is logged whole once more rather than pointing to a file rotated away.
    const std::uint64_t generation = log_config::log_file_generation();
    const std::lock_guard<std::mutex> lock(g_repeatsLock);
    return repeats().occurred(kind, description, record, generation);
}

// ---- The report, step by step, each with a fallback -------------------------------------------

// The last resort when even a short record could not be made: a fixed text.
void logUnnamed(const char* type, const char* what) noexcept
{
    try {
        spdlog::error("Unhandled exception (its report failed): {}: {}", type, what);
        return;
    } catch (...) {
    }
    static const char kText[] = "Unhandled exception (its report and its log record failed)\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
}

// Logs the error and asks for its box; false when nothing could be logged.
bool logAndShow(const QString& exctype, const QString& value, const QStringList& tb,
                BoxAt when) noexcept
{
    // One text for the record and the box; empty when it could not be formatted.
    QString traceText;
    try {
        traceText = format_trace_text(exctype, value, tb);
    } catch (...) {
    }
    bool logged = false;
    QString kind = exctype;
    try {
        if (!traceText.isEmpty()) {
            kind = error_kind(exctype, tb);
            // The kind's name last, where a repeat line's reader looks for it.
            const QString record = QStringLiteral("Unhandled exception\n") + traceText +
                                   QStringLiteral("(kind %1)").arg(kind_id(kind));
            // An error that ends the process is logged whole, whether or not it occurred before.
            if (when != BoxAt::EventLoop || logWhole(kind, exctype, value, tb, record))
                spdlog::error(record.toStdString());
            else
                scheduleRepeatSummary();
            logged = true;
        }
    } catch (...) {
    }
    if (!logged) {
        try {
            spdlog::error("Unhandled exception (its trace could not be formatted)\n{}: {}",
                          exctype.toStdString(), value.toStdString());
            logged = true;
        } catch (...) {
        }
    }

    try {
        if (when == BoxAt::Never || !canShowBox())
            return logged;
        if (failed_paints::painting())
            failed_paints::paint_failed();
        const QString text = traceText.isEmpty() ? typeAndMessage(exctype, value) : traceText;
        if (when == BoxAt::Now)
            boxes().showNow(text);
        else
            boxes().report(kind, text);
    } catch (...) {
        // The error has been logged; it goes without a box.
    }
    return logged;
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

// The event whose delivery the error escaped.
struct Delivery {
    QEvent::Type type;
    const char* receiverClass;
};

void reportCaught(const std::exception_ptr& error, const std::optional<Delivery>& delivery,
                  BoxAt when) noexcept
{
    // What can be had without allocating first, for the fallbacks.
    const std::type_info* type = nullptr;
    const char* what = "";
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            type = &typeid(e);
            what = e.what();
        } catch (...) {
            type = abi::__cxa_current_exception_type();
        }
    }
    const char* const rawType = type ? type->name() : "unknown exception";

    QString typeName;
    QString message;
    QStringList frames;
    try {
        try {
            typeName = type ? demangled_type_name(*type) : QStringLiteral("unknown exception");
        } catch (...) {
            typeName = QString::fromLatin1(rawType);
        }
        message = QString::fromUtf8(what);
        try {
            frames = framesWhereThrown(error);
            if (delivery)
                frames << QStringLiteral("  While delivering %1 to %2")
                              .arg(eventTypeName(delivery->type),
                                   QString::fromLatin1(delivery->receiverClass));
        } catch (...) {
            frames.clear();
        }
    } catch (...) {
        logUnnamed(rawType, what);
        return;
    }
    if (!logAndShow(typeName, message, frames, when))
        logUnnamed(rawType, what);
}

std::atomic<bool> g_terminating{false};
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    if (!error && !g_terminating) {
        // An end without an error is not ours to report.
        if (g_previousTerminate)
            g_previousTerminate();
        std::abort();
    }
    if (g_terminating.exchange(true)) {
        // Another end while the first one's box is open (its loop runs the timers and paints
        // that failed before) or on another thread: this error and the repeats counted so far
        // are logged, and the process ends now.
        if (error)
            reportCaught(error, std::nullopt, BoxAt::Never);
        log_counted_repeats();
        std::_Exit(EXIT_FAILURE);
    }
    reportCaught(error, std::nullopt, BoxAt::Now);
    log_counted_repeats();
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void log_counted_repeats() noexcept
{
    try {
        std::vector<RepeatedErrors::Summary> summaries;
        {
            const std::lock_guard<std::mutex> lock(g_repeatsLock);
            g_summaryScheduled = false;
            summaries = repeats().takeSummaries();
        }
        for (const RepeatedErrors::Summary& summary : summaries) {
            spdlog::error(summary.line.toStdString());
            // The line names the kind's trace: once the log has gone on to a new file since that
            // trace (before this line or with it), the trace follows the line again.
            const std::uint64_t generation = log_config::log_file_generation();
            if (generation == summary.traceGeneration)
                continue;
            spdlog::error(summary.record.toStdString());
            const std::lock_guard<std::mutex> lock(g_repeatsLock);
            repeats().traceLogged(summary.kind, generation);
        }
    } catch (...) {
        // The counts are lost; each kind's first occurrence was logged whole.
    }
}

QString format_trace_text(const QString& exctype, const QString& value, const QStringList& tb)
{
    QString text = QStringLiteral("Traceback (most recent call last):\n");
    for (const QString& frame : tb)
        text += frame + QLatin1Char('\n');
    text += typeAndMessage(exctype, value) + QLatin1Char('\n');
    return text;
}

void qt_exception_hook(const QString& exctype, const QString& value,
                       const QStringList& tb) noexcept
{
    if (!logAndShow(exctype, value, tb, BoxAt::EventLoop))
        logUnnamed("unknown exception", "");
}

void report_unhandled_exception(const std::exception_ptr& error) noexcept
{
    reportCaught(error, std::nullopt, BoxAt::EventLoop);
}

void install_unhandled_error_hook()
{
    // Installed again, it must not take itself for the handler before it: an end without an
    // error would call it again and again.
    if (const std::terminate_handler previous = std::set_terminate(onTerminate);
        previous != onTerminate)
        g_previousTerminate = previous;
    // Errors that the other modules' slots catch at the Qt boundary end here too.
    slot_guard::set_error_sink(report_unhandled_exception);
    static QMetaObject::Connection summaryAtQuit;
    QObject::disconnect(summaryAtQuit);
    if (QCoreApplication* app = QCoreApplication::instance())
        summaryAtQuit =
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, log_counted_repeats);
}

void forget_reported_errors()
{
    const std::lock_guard<std::mutex> lock(g_repeatsLock);
    repeats() = RepeatedErrors(app_const::REMEMBERED_ERRORS);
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
    try {
        if (type == QEvent::Paint)
            painting.emplace(receiver);
    } catch (...) {
        // Without the mark, a paint that fails is not painted again; it is still delivered.
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCaught(std::current_exception(), Delivery{type, receiverClass}, BoxAt::EventLoop);
        return false;
    }
}
