// Preloaded into the viewer program, this plays a user who watches a few live tags while one of
// the program's own calls fails, once or for a while, and sometimes the report of that error
// fails too. Its settings:
//   KV_FAILING            where the error arises: event (a handler of an event posted to the main
//                         window), current-values or cursor-values (the tag table's updates of
//                         its Current and Cursor columns, slots of the display-data timer's
//                         signals), newest-values (the timer's own update of the Current values,
//                         in its slot for the query's result), play-paint, period-paint or
//                         custom-paint (paints of the time bar's play button, period combo box or
//                         "Custom" button), tick-label or curve (a replot of the plot); a list
//                         separated by commas: the n-th error arises at the n-th place, the rest
//                         at the last, all thrown by one throw statement;
//   KV_THROWN             runtime-error (the default), bad-alloc, int, or
//                         destructor-while-unwinding (a destructor that throws while the error
//                         unwinds) or through-noexcept (the error leaves a function that must
//                         not throw), both of which end the process; a list as for KV_FAILING;
//   KV_REPORT_STEP_FAILS  frames, type-name or format: that step of the error's report fails
//                         once, right after the error (format with std::bad_alloc);
//   KV_PAUSED=1           the live view is paused before the error;
//   KV_RECURS_MS          how long the error recurs (every paint, update or replot meanwhile);
//                         without it, the error happens once at each place listed;
//   KV_VARYING_MESSAGE=1  each error's message ends with its number: " (#1)", " (#2)"...;
//   KV_FIRST_BOX_HOLD_MS  how long the first "Unexpected Error" box is held open; later boxes
//                         are answered after a moment;
//   KV_ENDING_BOX_HOLD_MS how long the box of an error that ends the process is held open;
//   KV_LOG_FILLER_MS      while the error recurs, a line of the size of a few is logged this
//                         often, standing in for the program's other log lines;
//   KV_SETTINGS_PNG       the screenshot file dropped on the viewer to show its tags;
//   KV_LOG_FILE           the program's log file, whose growth is measured while the error
//                         recurs.
// Each box is printed between markers, each error thrown as "=== error N: message ===" (with
// "(ends the process)" after the number for an error that ends the process). At the
// end the driver prints what it saw as "=== name: value ===" lines and closes the window.

#include "acquisition/current_values.h"
#include "driven_viewer.h"
#include "plot/trend_curve.h"
#include "table/data_grid_panel.h"
#include "timenav/span_control.h"
#include "viewer_driver.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

namespace log_config {
std::uint64_t log_file_generation() noexcept;
}

using viewer_driver::realFunction;

namespace {

enum class Failing { Event, CurrentValues, CursorValues, NewestValues, PlayPaint, PeriodPaint,
                     CustomPaint, TickLabel, Curve };
enum class Thrown { RuntimeError, BadAlloc, Int, DestructorWhileUnwinding, ThroughNoexcept };
enum class ReportStep { None, Frames, TypeName, Format };

constexpr qint64 kLaterBoxHoldMs = 300;

template <typename T, std::size_t N>
T chosen(const QByteArray& value, const char* variable,
         const std::pair<const char*, T> (&names)[N])
{
    for (const auto& [name, item] : names)
        if (value == name)
            return item;
    std::fprintf(stderr, "%s: no such choice\n", variable);
    std::abort();
}

template <typename T, std::size_t N>
T chosen(const char* variable, const std::pair<const char*, T> (&names)[N])
{
    return chosen(qgetenv(variable), variable, names);
}

// A list separated by commas; `fallback` alone when the variable is not set.
template <typename T, std::size_t N>
std::vector<T> chosenList(const char* variable, const std::pair<const char*, T> (&names)[N],
                          T fallback)
{
    if (!qEnvironmentVariableIsSet(variable))
        return {fallback};
    std::vector<T> items;
    for (const QByteArray& value : qgetenv(variable).split(','))
        items.push_back(chosen(value, variable, names));
    return items;
}

// The n-th item (from 0), or the last for the rest.
template <typename T>
T nth(const std::vector<T>& items, int n)
{
    return items[std::min<std::size_t>(std::size_t(std::max(n, 0)), items.size() - 1)];
}

struct Settings {
    std::vector<Failing> places = chosenList<Failing>(
        "KV_FAILING",
        {{"event", Failing::Event},
         {"current-values", Failing::CurrentValues},
         {"cursor-values", Failing::CursorValues},
         {"newest-values", Failing::NewestValues},
         {"play-paint", Failing::PlayPaint},
         {"period-paint", Failing::PeriodPaint},
         {"custom-paint", Failing::CustomPaint},
         {"tick-label", Failing::TickLabel},
         {"curve", Failing::Curve}},
        Failing::Event);
    Failing failing = places.front();  // the first place, whose widget or replot is watched
    std::vector<Thrown> thrown = chosenList<Thrown>(
        "KV_THROWN",
        {{"runtime-error", Thrown::RuntimeError},
         {"bad-alloc", Thrown::BadAlloc},
         {"int", Thrown::Int},
         {"destructor-while-unwinding", Thrown::DestructorWhileUnwinding},
         {"through-noexcept", Thrown::ThroughNoexcept}},
        Thrown::RuntimeError);
    ReportStep reportStepFails = qEnvironmentVariableIsSet("KV_REPORT_STEP_FAILS")
                                     ? chosen<ReportStep>("KV_REPORT_STEP_FAILS",
                                                          {{"frames", ReportStep::Frames},
                                                           {"type-name", ReportStep::TypeName},
                                                           {"format", ReportStep::Format}})
                                     : ReportStep::None;
    bool paused = qEnvironmentVariableIntValue("KV_PAUSED") == 1;
    qint64 recursMs = qEnvironmentVariableIntValue("KV_RECURS_MS");
    bool varyingMessage = qEnvironmentVariableIntValue("KV_VARYING_MESSAGE") == 1;
    qint64 firstBoxHoldMs = qEnvironmentVariableIsSet("KV_FIRST_BOX_HOLD_MS")
                                ? qEnvironmentVariableIntValue("KV_FIRST_BOX_HOLD_MS")
                                : kLaterBoxHoldMs;
    qint64 endingBoxHoldMs = qEnvironmentVariableIsSet("KV_ENDING_BOX_HOLD_MS")
                                 ? qEnvironmentVariableIntValue("KV_ENDING_BOX_HOLD_MS")
                                 : kLaterBoxHoldMs;
    int logFillerMs = qEnvironmentVariableIntValue("KV_LOG_FILLER_MS");
    QString logFile = QString::fromLocal8Bit(qgetenv("KV_LOG_FILE"));
};

const Settings g_settings;

constexpr qint64 kRecoveryMs = 15000;  // how long a failed widget may take to be painted again
constexpr int kRepaintEveryMs = 250;   // how often a recurring paint error is asked for a paint
constexpr int kOnceWaitMs = 10000;     // how long an error that happens once may take to happen

bool isPaint(Failing f)
{
    return f == Failing::PlayPaint || f == Failing::PeriodPaint || f == Failing::CustomPaint;
}

bool inReplot(Failing f) { return f == Failing::TickLabel || f == Failing::Curve; }

bool g_armed = false;
int g_errors = 0;                             // errors thrown
bool g_lastErrorEnds = false;                 // the last error thrown ends the process
ReportStep g_failingStep = ReportStep::None;  // the report step that fails next
int g_reportStepFailures = 0;

// The log while the error recurs, from its first throw.
qint64 logSize()
{
    return g_settings.logFile.isEmpty() ? -1 : QFileInfo(g_settings.logFile).size();
}
qint64 g_logSizeAtFirstError = -1;
std::uint64_t g_logFilesAtFirstError = 0;
QElapsedTimer g_sinceFirstError;

bool takeArmed()
{
    if (!g_armed)
        return false;
    if (g_settings.recursMs == 0 && g_errors + 1 >= int(g_settings.places.size()))
        g_armed = false;
    return true;
}

// Where the next error arises.
Failing nextPlace() { return nth(g_settings.places, g_errors); }

[[noreturn]] void throwRuntimeError(const QByteArray& message)
{
    throw std::runtime_error(message.toStdString());
}

// The error cannot leave it: std::terminate.
void mustNotThrow(const QByteArray& message) noexcept { throwRuntimeError(message); }

// Throws while it is destroyed during the unwinding of another error: std::terminate.
struct ThrowsWhenDestroyed {
    ~ThrowsWhenDestroyed() noexcept(false)
    {
        throw std::logic_error("a destructor failed while an error unwound");
    }
};

[[noreturn]] void fail(const char* what)
{
    if (++g_errors == 1) {
        g_logSizeAtFirstError = logSize();
        g_logFilesAtFirstError = log_config::log_file_generation();
        g_sinceFirstError.start();
    }
    g_failingStep = g_settings.reportStepFails;
    const QByteArray number = " (#" + QByteArray::number(g_errors) + ")";
    const QByteArray message = g_settings.varyingMessage ? what + number : QByteArray(what);
    const Thrown thrown = nth(g_settings.thrown, g_errors - 1);
    g_lastErrorEnds =
        thrown == Thrown::DestructorWhileUnwinding || thrown == Thrown::ThroughNoexcept;
    std::fprintf(stderr, "=== error %d%s: %s ===\n", g_errors,
                 g_lastErrorEnds ? " (ends the process)" : "",
                 thrown == Thrown::DestructorWhileUnwinding
                     ? "a destructor failed while an error unwound"
                     : message.constData());
    switch (thrown) {
    case Thrown::RuntimeError:
        throwRuntimeError(message);
    case Thrown::ThroughNoexcept:
        mustNotThrow(message);
        break;
    case Thrown::BadAlloc:
        throw std::bad_alloc();
    case Thrown::Int:
        throw 42;
    case Thrown::DestructorWhileUnwinding: {
        ThrowsWhenDestroyed inScope;
        throw std::runtime_error(message.toStdString());
    }
    }
    std::abort();
}

void failIfArmed(Failing here, const char* what)
{
    if (nextPlace() == here && takeArmed())
        fail(what);
}

bool reportStepFails(ReportStep step)
{
    if (g_failingStep != step)
        return false;
    g_failingStep = ReportStep::None;
    ++g_reportStepFailures;
    return true;
}

using viewer_driver::Stage;

struct Run : viewer_driver::DrivenViewer {
    SpanControl* bar = nullptr;
    bool targetGrabbedAsOnScreen = false;  // before the error
    qint64 holdMs = 0;
    bool firstBoxOpen = false;
    int turnsWithoutBox = 0;  // of the driver, since a box was last open
    // Live data behind the first box.
    double lastRangeEnd = 0;
    int replotsWithNewDataBehindBox = 0;
    bool liveBehindBox = false;
    qint64 logGrowth = -1;
    qint64 logGrowthMs = 0;
    long long logFilesBegun = -1;
    // What the screen shows afterwards.
    bool targetAsAFreshGrab = false;
    bool plotWholeAfterExpose = false;
};

Run g;

// A fresh grab of the window where `widget` is: the widget is drawn over what lies behind it.
bool onScreenAsAFreshGrab(QWidget* widget)
{
    const QImage fresh =
        g.window->grab(QRect(widget->mapTo(g.window, QPoint(0, 0)), widget->size())).toImage();
    return g.onScreen(widget).convertToFormat(QImage::Format_RGB32) ==
           fresh.convertToFormat(QImage::Format_RGB32);
}

QWidget* failingWidget()
{
    switch (g_settings.failing) {
    case Failing::PlayPaint:
        return viewer_driver::playButton(g.window);
    case Failing::PeriodPaint:
        return g.bar->findChild<QComboBox*>();
    case Failing::CustomPaint:
        return viewer_driver::buttonWithText(g.bar, QStringLiteral("Custom"));
    default:
        return nullptr;
    }
}

// The paints of the failing widget, and the events posted to the main window, fail when armed.
class FailingHandlers : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == g.target && isPaint(g_settings.failing))
            failIfArmed(g_settings.failing, paintFailure());
        if (event->type() == QEvent::User && watched == g.window)
            failIfArmed(Failing::Event, "an event handler of the window failed");
        return false;
    }

private:
    static const char* paintFailure()
    {
        switch (g_settings.failing) {
        case Failing::PlayPaint:
            return "the play button failed to paint";
        case Failing::PeriodPaint:
            return "the period selector failed to paint";
        default:
            return "the Custom button failed to paint";
        }
    }
};

void askForPaint()
{
    if (g.target)
        g.target->update();
}

// Lines of the size of a few of the program's own, logged while the error recurs.
QTimer* g_logFiller = nullptr;

void startLogFiller()
{
    if (g_settings.logFillerMs <= 0)
        return;
    g_logFiller = new QTimer(QCoreApplication::instance());
    QObject::connect(g_logFiller, &QTimer::timeout, [] {
        spdlog::info("A line standing in for the program's own: " + std::string(400, '.'));
    });
    g_logFiller->start(g_settings.logFillerMs);
}

void startFailing()
{
    g_armed = true;
    startLogFiller();
    switch (g_settings.failing) {
    case Failing::Event:
        QCoreApplication::postEvent(g.window, new QEvent(QEvent::User));
        break;
    case Failing::TickLabel:
    case Failing::Curve:
        g.askForReplot();
        break;
    case Failing::PlayPaint:
    case Failing::PeriodPaint:
    case Failing::CustomPaint:
        askForPaint();
        break;
    case Failing::CurrentValues:
    case Failing::CursorValues:
    case Failing::NewestValues:
        break;  // the next live cycle calls them
    }
    g.setStage(Stage::Failing);
}

void stopRecurring()
{
    g_armed = false;
    delete std::exchange(g_logFiller, nullptr);
    if (g_settings.recursMs > 0 && g_logSizeAtFirstError >= 0 && g.logGrowth < 0) {
        g.logGrowth = logSize() - g_logSizeAtFirstError;
        g.logGrowthMs = g_sinceFirstError.elapsed();
        g.logFilesBegun = static_cast<long long>(log_config::log_file_generation() -
                                                 g_logFilesAtFirstError);
    }
}

// A recurring error ends after a while, whether or not boxes are open.
void endRecurringError()
{
    if (g.stage != Stage::Failing || g_settings.recursMs == 0 || !g_armed)
        return;
    if (g.clock.elapsed() >= g_settings.recursMs) {
        stopRecurring();
        return;
    }
    if (isPaint(g_settings.failing) && g.clock.elapsed() % kRepaintEveryMs < 50)
        askForPaint();
}

void printResults()
{
    std::fprintf(stderr, "=== errors thrown: %d ===\n", g_errors);
    std::fprintf(stderr, "=== report steps failed: %d ===\n", g_reportStepFailures);
    g.boxes.printCounts();
    std::fprintf(stderr, "=== replots with new data behind the first box: %d ===\n",
                 g.replotsWithNewDataBehindBox);
    std::fprintf(stderr, "=== live view running behind the first box: %s ===\n",
                 g.liveBehindBox ? "yes" : "no");
    if (isPaint(g_settings.failing)) {
        std::fprintf(stderr, "=== widget on screen as a fresh grab before the error: %s ===\n",
                     g.targetGrabbedAsOnScreen ? "yes" : "no");
        std::fprintf(stderr, "=== failed widget on screen as a fresh grab: %s ===\n",
                     g.targetAsAFreshGrab ? "yes" : "no");
    }
    if (inReplot(g_settings.failing))
        std::fprintf(stderr, "=== plot after an expose as before the error: %s ===\n",
                     g.plotWholeAfterExpose ? "yes" : "no");
    if (g.logGrowth >= 0)
        std::fprintf(stderr, "=== log growth while the error recurred: %lld bytes in %lld s ===\n",
                     static_cast<long long>(g.logGrowth),
                     static_cast<long long>(g.logGrowthMs / 1000));
    if (g.logFilesBegun >= 0)
        std::fprintf(stderr, "=== log files begun while the error recurred: %lld ===\n",
                     g.logFilesBegun);
    std::fprintf(stderr, "=== still running ===\n");
}

void finish()
{
    printResults();
    g.setStage(Stage::Done);
    QApplication::closeAllWindows();
}

void onReplot()
{
    ++g.replots.done;
    const double end = g.plot->xAxis->range().upper;
    if (g.firstBoxOpen && end != g.lastRangeEnd)
        ++g.replotsWithNewDataBehindBox;
    g.lastRangeEnd = end;
}


// True while a modal window is being answered.
bool answerModal()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    if (box->windowTitle() != QLatin1String("Unexpected Error")) {
        viewer_driver::printAndCloseBox();
        return true;
    }
    if (g.boxes.see(box, g.plot)) {
        g.held.start();
        g.holdMs = g_lastErrorEnds          ? g_settings.endingBoxHoldMs
                   : g.boxes.count() == 1 ? g_settings.firstBoxHoldMs
                                          : kLaterBoxHoldMs;
        if (g.boxes.count() == 1) {
            g.firstBoxOpen = true;
            g.liveBehindBox = g.bar->is_playing();
        }
    }
    if (g.held.elapsed() >= g.holdMs) {
        g.firstBoxOpen = false;
        box->done(QMessageBox::Ok);
    }
    return true;
}

// The results, once no box has opened for two turns (a box waiting opens as the one before it
// closes), a failed replot has been followed by one that ran to its end, and the failed widget
// shows again what it showed before (or the time for that is up). A grab is a paint that
// succeeds, which the program might take for a recovery: the widget is grabbed only then.
void recover()
{
    const bool settled =
        g.turnsWithoutBox >= 2 && (!inReplot(g_settings.failing) || g.replots.doneSinceAsked());
    const bool targetBack = !g.target || g.onScreen(g.target) == g.targetBefore;
    if ((!settled || !targetBack) && g.clock.elapsed() < kRecoveryMs)
        return;
    if (g.target)
        g.targetAsAFreshGrab = onScreenAsAFreshGrab(g.target);
    if (inReplot(g_settings.failing)) {
        // Paused, nothing replots; an expose only paints what the plot holds.
        g.plot->repaint();
        g.plotWholeAfterExpose = g.onScreen(g.plot) == g.plotBefore;
    }
    finish();
}

void step()
{
    endRecurringError();
    if (answerModal()) {
        g.turnsWithoutBox = 0;
        return;
    }
    ++g.turnsWithoutBox;
    if (!viewer_driver::connectionAccepted())
        return;
    switch (g.stage) {
    case Stage::Starting:
        if (!g.start(g_settings.recursMs + g_settings.firstBoxHoldMs + 45000, onReplot))
            return;
        g.bar = static_cast<SpanControl*>(viewer_driver::childInheriting(g.window, "SpanControl"));
        g.window->installEventFilter(new FailingHandlers(g.window));
        return;
    case Stage::Loading:
        if (!g.liveCyclesDrawn())
            return;
        if (g_settings.paused)
            viewer_driver::playButton(g.window)->click();
        g.setStage(Stage::Preparing);
        return;
    case Stage::Preparing:
        g.askForReplot();
        g.setStage(Stage::Baseline);
        return;
    case Stage::Baseline:
        if (!g.replots.doneSinceAsked())
            return;
        g.plot->repaint();
        g.plotBefore = g.onScreen(g.plot);
        g.target = failingWidget();
        if (g.target) {
            g.targetBefore = g.onScreen(g.target);
            g.targetGrabbedAsOnScreen = onScreenAsAFreshGrab(g.target);
            g.target->installEventFilter(new FailingHandlers(g.target));
        }
        startFailing();
        return;
    case Stage::Failing:
        if (g_settings.recursMs > 0
                ? g_armed
                : g_errors < int(g_settings.places.size()) && g.clock.elapsed() < kOnceWaitMs)
            return;
        stopRecurring();
        g.setStage(Stage::Recovering);
        return;
    case Stage::Recovering:
        recover();
        return;
    case Stage::Done:
        return;
    }
}

void startDriving() { viewer_driver::pollFromTheStart(step); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)

// The program's own calls the errors arise in. Each stands in for the real one, fails when
// armed, and otherwise does what the real one does.

void dataGridPanel::update_current_value()
{
    failIfArmed(Failing::CurrentValues, "the current values failed to update");
    using Update = void (*)(dataGridPanel*);
    static const auto real = realFunction<Update>("_ZN13dataGridPanel20update_current_valueEv");
    real(this);
}

void dataGridPanel::update_cursor_value(const QVector<double>& value_list)
{
    failIfArmed(Failing::CursorValues, "the cursor values failed to update");
    using Update = void (*)(dataGridPanel*, const QVector<double>&);
    static const auto real =
        realFunction<Update>("_ZN13dataGridPanel19update_cursor_valueERK7QVectorIdE");
    real(this, value_list);
}

void acquisition::set_newest_values(std::vector<TableDatum>& rows,
                                    const std::map<int, int>& address, const FloatMatrix& data)
{
    failIfArmed(Failing::NewestValues, "the newest values failed to update");
    using Set = void (*)(std::vector<TableDatum>&, const std::map<int, int>&, const FloatMatrix&);
    static const auto real = realFunction<Set>(
        "_ZN11acquisition17set_newest_valuesERSt6vectorI10TableDatumSaIS1_EERKSt3mapIiiSt4lessIiESa"
        "ISt4pairIKiiEEERK11FloatMatrix");
    real(rows, address, data);
}

namespace tick_shift {
bool tick_in_range(double x, double xMin, double xMax)
{
    failIfArmed(Failing::TickLabel, "a time label failed to draw");
    using InRange = bool (*)(double, double, double);
    static const auto real = realFunction<InRange>("_ZN10tick_shift13tick_in_rangeEddd");
    return real(x, xMin, xMax);
}
}  // namespace tick_shift

void TrendCurve::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    failIfArmed(Failing::Curve, "a curve failed to draw");
    using Draw = void (*)(const TrendCurve*, QCPPainter*, const QVector<QPointF>&);
    static const auto real =
        realFunction<Draw>("_ZNK10TrendCurve12drawLinePlotEP10QCPPainterRK7QVectorI7QPointFE");
    real(this, painter, lines);
}

// The steps of an error's report, each failing once when KV_REPORT_STEP_FAILS names it. The
// program declares frames_of noexcept; declared so here, its stand-in could not throw.

namespace throw_trace {
QStringList frames_of(const std::exception_ptr& error);
}

QStringList throw_trace::frames_of(const std::exception_ptr& error)
{
    if (reportStepFails(ReportStep::Frames))
        throw std::runtime_error("naming the error's frames failed");
    using Frames = QStringList (*)(const std::exception_ptr&);
    static const auto real =
        realFunction<Frames>("_ZN11throw_trace9frames_ofERKNSt15__exception_ptr13exception_ptrE");
    return real(error);
}

QString demangled_type_name(const std::type_info& type);

QString demangled_type_name(const std::type_info& type)
{
    if (reportStepFails(ReportStep::TypeName))
        throw std::runtime_error("naming the error's type failed");
    using Name = QString (*)(const std::type_info&);
    static const auto real = realFunction<Name>("_Z19demangled_type_nameRKSt9type_info");
    return real(type);
}

QString format_trace_text(const QString& exctype, const QString& value, const QStringList& tb);

QString format_trace_text(const QString& exctype, const QString& value, const QStringList& tb)
{
    if (reportStepFails(ReportStep::Format))
        throw std::bad_alloc();
    using Format = QString (*)(const QString&, const QString&, const QStringList&);
    static const auto real =
        realFunction<Format>("_Z17format_trace_textRK7QStringS1_RK11QStringList");
    return real(exctype, value, tb);
}
