#include "app/unhandled_error_hook.h"

#include "shims/slot_guard.h"

#include "app/app_constants.h"
#include "app/error_text.h"
#include "shims/ui_seam.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>

#include <spdlog/spdlog.h>

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <memory>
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

// A box needs the application object and its thread.
bool canShowBox()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

// "module(symbol+0x1f) [0x7f..]" as printed by backtrace_symbols.
QString frameLine(const char* raw)
{
    const QString text = QString::fromLocal8Bit(raw);
    const int open = text.indexOf(QLatin1Char('('));
    const int close = text.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return QStringLiteral("  File \"%1\"").arg(text);
    const QString module = text.left(open);
    QString symbol = text.mid(open + 1, close - open - 1);
    const int plus = symbol.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        symbol.truncate(plus);
    QString function = QStringLiteral("??");
    if (!symbol.isEmpty()) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(symbol.toLatin1().constData(), nullptr, nullptr, &status),
            std::free);
        function = status == 0 && demangled ? QString::fromUtf8(demangled.get()) : symbol;
    }
    return QStringLiteral("  File \"%1\", in %2").arg(module, function);
}

QString eventTypeName(QEvent::Type type)
{
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QStringLiteral("event %1").arg(static_cast<int>(type));
}

std::atomic<bool> g_terminating{false};
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    if (error && !g_terminating.exchange(true)) {
        report_unhandled_exception(error, current_call_stack(1));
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
        const QString text = format_trace_text(exctype, value, tb);
        if (canShowBox())
            errorBox()(text);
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

QStringList current_call_stack(int skip)
{
    std::vector<void*> addresses(static_cast<std::size_t>(app_const::MAX_TRACE_FRAMES));
    const int count = backtrace(addresses.data(), static_cast<int>(addresses.size()));
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(addresses.data(), count),
                                                    std::free);
    QStringList frames;
    if (!symbols)
        return frames;
    // Frame 0 is this function.
    for (int i = count - 1; i > skip; --i)
        frames << frameLine(symbols.get()[i]);
    return frames;
}

void install_unhandled_error_hook()
{
    g_previousTerminate = std::set_terminate(onTerminate);
    // Errors that the other modules' slots catch at the Qt boundary end here too.
    slot_guard::set_error_sink([](const char* where, const std::exception_ptr& error) {
        QStringList frames = current_call_stack(0);
        frames << QStringLiteral("  In %1").arg(QString::fromLatin1(where));
        report_unhandled_exception(error, frames);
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
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        QStringList frames = current_call_stack(0);
        frames << QStringLiteral("  While delivering %1 to %2")
                      .arg(eventTypeName(type), QString::fromLatin1(receiverClass));
        report_unhandled_exception(std::current_exception(), frames);
        return false;
    }
}
