// Preloaded into the viewer program, this plays a user who looks at a few tags while errors are
// injected into real paints and worker calls, chosen by KV_ERROR_CASE:
//   value-line, rail, cell, export-list  + "-once" or "-recurring": a paint of the floating
//       window's value line, the time rail, a cell of the tag table or the export tab's tag list
//       fails once, or on every paint for a few seconds;
//   timer-task: the live query fails and its error report fails too;
//   export-worker: an export's query fails and its failure's log call fails too.
// It accepts the connection dialog, drops the screenshot file KV_SETTINGS_PNG on the viewer to
// show its tags, and holds each "Unexpected Error" box open for KV_BOX_HOLD_MS while it keeps
// asking for replots, as live data would. At the end it prints what it saw as "=== name: value
// ===" lines and closes the window.

#include "driven_viewer.h"
#include "shared/series_load.h"
#include "viewer_driver.h"

#include <qcustomplot.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStaticText>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace spdlog {
class logger;
logger* default_logger_raw();
}  // namespace spdlog

using viewer_driver::childInheriting;
using viewer_driver::realFunction;

namespace {

enum class Target { ValueLine, Rail, Cell, ExportList, TimerTask, ExportWorker };

struct Case {
    Target target = Target::ValueLine;
    bool recurring = false;
};

Case chosenCase()
{
    const QString name = QString::fromLocal8Bit(qgetenv("KV_ERROR_CASE"));
    const struct {
        const char* prefix;
        Target target;
    } targets[] = {{"value-line", Target::ValueLine}, {"rail", Target::Rail},
                   {"cell", Target::Cell},           {"export-list", Target::ExportList},
                   {"timer-task", Target::TimerTask}, {"export-worker", Target::ExportWorker}};
    for (const auto& t : targets)
        if (name.startsWith(QLatin1String(t.prefix)))
            return {t.target, name.endsWith(QLatin1String("-recurring"))};
    std::fprintf(stderr, "unknown KV_ERROR_CASE\n");
    std::abort();
}

const Case g_case = chosenCase();

// Set on the GUI thread, read where the injected calls run.
std::atomic<bool> g_armed{false};
// The live query that failed made every report on its thread fail until that thread queries
// again; the export thread's report fails until the thread ends.
thread_local bool t_reportFails = false;

// Set when the tag table's cells are painted, until the driver's next turn.
bool g_tablePainting = false;

std::atomic<int> g_liveQueriesAfterFailure{0};
std::atomic<bool> g_liveQueryFailed{false};

constexpr qint64 kRecurringMs = 4000;   // how long a recurring error goes on
constexpr qint64 kRecoveryMs = 6000;    // how long the driver waits for things to recover
constexpr int kRepaintEveryMs = 250;    // how often a recurring case asks for a paint

bool takeArmed()
{
    if (g_case.recurring)
        return g_armed.load();
    return g_armed.exchange(false);
}

using viewer_driver::Stage;

struct Run : viewer_driver::DrivenViewer {
    // Exports.
    int exportsStarted = 0;
    int exportsEnded = 0;
    int exportsCompleted = 0;
    bool firstExportFailed = false;
    bool targetRepainted = false;
};

Run g;

bool replotDone() { return g.replots.doneSinceAsked(); }

QWidget* exportTab() { return childInheriting(g.window, "CsvOutWidget"); }

QListWidget* exportList(int which)
{
    const QList<QListWidget*> lists = exportTab()->findChildren<QListWidget*>();
    return lists.value(which);
}

void showTab(QWidget* page)
{
    for (QTabWidget* tabs : g.window->findChildren<QTabWidget*>())
        if (tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
}

QWidget* failingWidget()
{
    switch (g_case.target) {
    case Target::ValueLine:
        return childInheriting(g.window, "FloatingDataWindow");
    case Target::Rail:
        return childInheriting(g.window, "TimeRail");
    case Target::Cell:
        return childInheriting<QAbstractItemView>(g.window, "dataGridPanel")->viewport();
    case Target::ExportList:
        return exportList(0)->viewport();
    case Target::TimerTask:
    case Target::ExportWorker:
        return nullptr;
    }
    return nullptr;
}

void repaintTarget()
{
    if (!g.target)
        return;
    g.target->update();
    for (QWidget* child : g.target->findChildren<QWidget*>())
        child->update();
}


void startExport()
{
    QWidget* tab = exportTab();
    QListWidget* tags = exportList(0);
    if (exportList(1)->count() == 0) {
        tags->item(0)->setSelected(true);
        viewer_driver::buttonWithText(tab, QStringLiteral(">>"))->click();
    }
    const QList<QDateTimeEdit*> edits = tab->findChildren<QDateTimeEdit*>();
    edits.value(1)->setDateTime(QDateTime::currentDateTime());
    edits.value(0)->setDateTime(QDateTime::currentDateTime().addSecs(-600));
    ++g.exportsStarted;
    QPushButton* exportButton = viewer_driver::buttonWithText(tab, QStringLiteral("Export"));
    QTimer::singleShot(0, exportButton, [exportButton] { exportButton->click(); });
}

// Counts the exports that ended: the tab disables its Export button while one runs.
class ExportEnds : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            ++g.exportsEnded;
        return false;
    }
};

void watchExportEnds()
{
    QPushButton* exportButton = viewer_driver::buttonWithText(exportTab(), QStringLiteral("Export"));
    exportButton->installEventFilter(new ExportEnds(exportButton));
}

void printResults()
{
    const QImage plotNow = g.plot->grab().toImage();
    g.boxes.printCounts();
    std::fprintf(stderr, "=== replots after the error: %d ===\n", g.replots.done - g.replots.asked);
    std::fprintf(stderr, "=== plot as before the error: %s ===\n",
                 plotNow == g.plotBefore ? "yes" : "no");
    if (g.target)
        std::fprintf(stderr, "=== failed widget painted again as before: %s ===\n",
                     g.targetRepainted ? "yes" : "no");
    if (g_case.target == Target::TimerTask)
        std::fprintf(stderr, "=== live queries after the failed one: %d ===\n",
                     g_liveQueriesAfterFailure.load());
    if (g_case.target == Target::ExportWorker) {
        std::fprintf(stderr, "=== first export ended as a failure: %s ===\n",
                     g.firstExportFailed ? "yes" : "no");
        std::fprintf(stderr, "=== exports completed: %d ===\n", g.exportsCompleted);
    }
    std::fprintf(stderr, "=== still running ===\n");
}

// True while a modal window is being answered.
bool answerModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        return false;
    if (box->windowTitle() == QLatin1String("Export Confirmation")) {
        box->button(QMessageBox::Yes)->click();
        return true;
    }
    if (box->windowTitle() == QLatin1String("Export Complete"))
        ++g.exportsCompleted;
    if (box->windowTitle() != QLatin1String("Unexpected Error")) {
        viewer_driver::printAndCloseBox();
        return true;
    }
    if (g.boxes.see(box, g.plot))
        g.held.start();
    // Live data keeps asking for replots while the box is open.
    if (g.plot)
        g.plot->replot(QCustomPlot::rpQueuedReplot);
    if (g.held.elapsed() >= qEnvironmentVariableIntValue("KV_BOX_HOLD_MS"))
        box->done(QMessageBox::Ok);
    return true;
}

void finish()
{
    printResults();
    g.setStage(Stage::Done);
    QApplication::closeAllWindows();
}

// Marks the paints of the tag table's cells.
class TablePaints : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            g_tablePainting = true;
        return false;
    }
};

// A recurring error ends after a while, whether or not its boxes are open.
void endRecurringError()
{
    if (g_case.recurring && g.stage == Stage::Failing && g.clock.elapsed() >= kRecurringMs)
        g_armed = false;
}

void step()
{
    g_tablePainting = false;
    endRecurringError();
    if (answerModal())
        return;
    if (!viewer_driver::connectionAccepted())
        return;
    switch (g.stage) {
    case Stage::Starting:
        g.start(60000, [] { ++g.replots.done; });
        return;
    case Stage::Loading:
        if (!g.liveCyclesDrawn())
            return;
        if (g_case.target == Target::ExportList || g_case.target == Target::ExportWorker)
            showTab(exportTab());
        // Held still, the window looks the same before and after the error; the timer's case
        // needs the live view.
        if (g_case.target != Target::TimerTask)
            viewer_driver::playButton(g.window)->click();
        g.setStage(Stage::Preparing);
        return;
    case Stage::Preparing:
        g.askForReplot();
        g.setStage(Stage::Baseline);
        return;
    case Stage::Baseline:
        if (!replotDone())
            return;
        g.plotBefore = g.plot->grab().toImage();
        g.target = failingWidget();
        if (g_case.target == Target::Cell)
            g.target->installEventFilter(new TablePaints(g.target));
        if (g.target)
            g.targetBefore = g.onScreen(g.target);
        g_armed = true;
        if (g_case.target == Target::ExportWorker) {
            watchExportEnds();
            startExport();
        }
        g.askForReplot();
        repaintTarget();
        g.setStage(Stage::Failing);
        return;
    case Stage::Failing:
        if (g_case.target == Target::ExportWorker) {
            if (g.exportsEnded == 1 && g.exportsStarted == 1) {
                g.firstExportFailed = g.exportsCompleted == 0 &&
                                      exportTab()->findChild<QProgressBar*>()->value() == 0;
                startExport();
            } else if ((g.exportsEnded == 2 && g.exportsCompleted > 0) ||
                       g.clock.elapsed() > kRecoveryMs) {
                g.askForReplot();
                g.setStage(Stage::Recovering);
            }
            return;
        }
        if (g_case.recurring) {
            if (g_armed) {
                if (g.clock.elapsed() % kRepaintEveryMs < 50)
                    repaintTarget();
                return;
            }
        } else if (g_armed) {
            return;  // the failure has not happened yet
        }
        // Nothing here asks the failed widget for another paint: the program must.
        g.askForReplot();
        g.setStage(Stage::Recovering);
        return;
    case Stage::Recovering:
        if (g.target && !g.targetRepainted)
            g.targetRepainted = g.onScreen(g.target) == g.targetBefore;
        // The timer's next cycle, and the failed widget painted once more.
        if ((replotDone() && (!g.target || g.targetRepainted) &&
             (g_case.target != Target::TimerTask || g_liveQueriesAfterFailure > 0)) ||
            g.clock.elapsed() > kRecoveryMs)
            finish();
        return;
    case Stage::Done:
        return;
    }
}

void startDriving() { viewer_driver::pollFromTheStart(step); }

bool onExportThread() { return QThread::currentThread()->inherits("WorkerThread"); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)

// The injected failures. Each stands in for a call the program makes, fails when armed, and
// otherwise does what the real one does.

// The user names the export's file.
namespace ui_seam {
QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&)
{
    return QDir::current().filePath(QStringLiteral("export%1.csv").arg(g.exportsStarted));
}
}  // namespace ui_seam

// The value line draws its name and colour square as static texts.
void QPainter::drawStaticText(const QPointF& topLeftPosition, const QStaticText& staticText)
{
    auto* label = dynamic_cast<QWidget*>(device());
    if (g_case.target == Target::ValueLine && label && label->parentWidget() &&
        label->parentWidget()->inherits("FloatingDataWindow") && takeArmed())
        throw std::runtime_error("the value line failed to paint");
    using Draw = void (*)(QPainter*, const QPointF&, const QStaticText&);
    static const auto real = realFunction<Draw>("_ZN8QPainter14drawStaticTextERK7QPointFRK11QStaticText");
    real(this, topLeftPosition, staticText);
}

// The time rail fills its past and future parts first.
void QPainter::fillRect(const QRect& rect, const QColor& color)
{
    auto* widget = dynamic_cast<QWidget*>(device());
    if (g_case.target == Target::Rail && widget && widget->inherits("TimeRail") && takeArmed())
        throw std::runtime_error("the time rail failed to paint");
    using Fill = void (*)(QPainter*, const QRect&, const QColor&);
    static const auto real = realFunction<Fill>("_ZN8QPainter8fillRectERK5QRectRK6QColor");
    real(this, rect, color);
}

// The tag table's cells cut their texts with it while the table paints.
namespace textfmt {
QString textStart(const QString& text, int maxChars, bool markCut)
{
    if (g_case.target == Target::Cell && g_tablePainting && takeArmed())
        throw std::runtime_error("a table cell failed to paint");
    using Start = QString (*)(const QString&, int, bool);
    static const auto real = realFunction<Start>("_ZN7textfmt9textStartERK7QStringib");
    return real(text, maxChars, markCut);
}
}  // namespace textfmt

// The export tab watches its lists' events; a paint of the tag list passes it first.
bool QObject::eventFilter(QObject* watched, QEvent* event)
{
    if (g_case.target == Target::ExportList && event->type() == QEvent::Paint && g.target &&
        watched == g.target && takeArmed())
        throw std::runtime_error("the export list failed to paint");
    using Filter = bool (*)(QObject*, QObject*, QEvent*);
    static const auto real = realFunction<Filter>("_ZN7QObject11eventFilterEPS_P6QEvent");
    return real(this, watched, event);
}

// Both the live view and the export read through it.
SeriesResult fetch_tsdata_aligned_arrays(vontrel::Connection& conn,
                                         const std::vector<qint64>& tag_ids,
                                         const vontrel::AwareDateTime& start,
                                         const vontrel::AwareDateTime& end)
{
    t_reportFails = false;
    const bool live = !onExportThread();
    if (live && g_liveQueryFailed)
        ++g_liveQueriesAfterFailure;
    const Target mine = live ? Target::TimerTask : Target::ExportWorker;
    if (g_case.target == mine && g_armed.exchange(false)) {
        t_reportFails = true;
        g_liveQueryFailed = live;
        throw std::runtime_error("the query failed");
    }
    using Fetch = SeriesResult (*)(vontrel::Connection&, const std::vector<qint64>&,
                                   const vontrel::AwareDateTime&, const vontrel::AwareDateTime&);
    static const auto real = realFunction<Fetch>(
        "_Z27fetch_tsdata_aligned_arraysRN7vontrel10ConnectionERKSt6vectorIxSaIxEERKNS_"
        "13AwareDateTimeES9_");
    return real(conn, tag_ids, start, end);
}

// The failure's report: the log call and the message's text fail for want of memory.
spdlog::logger* spdlog::default_logger_raw()
{
    if (t_reportFails)
        throw std::bad_alloc();
    using Logger = spdlog::logger* (*)();
    static const auto real = realFunction<Logger>("_ZN6spdlog18default_logger_rawEv");
    return real();
}

QString QString::fromUtf8_helper(const char* str, int size)
{
    if (t_reportFails)
        throw std::bad_alloc();
    using Convert = QString (*)(const char*, int);
    static const auto real = realFunction<Convert>("_ZN7QString15fromUtf8_helperEPKci");
    return real(str, size);
}
