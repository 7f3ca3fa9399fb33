// Preloaded into the viewer program, this plays a user and a drawing call that fails once: it
// accepts the connection dialog, takes a picture of the plot after a replot, then makes the next
// replot throw, either in the time axis's painting (KV_PLOT_FAILURE=axis: the edge-label rule's
// tick test) or in a line that QCustomPlot draws itself (KV_PLOT_FAILURE=drawing). It prints and
// closes the box, asks for more replots, and prints how many of them ran to their end and whether
// the plot then looks as it did before the error. Then the program is ended.

#include "shims/tick_shift.h"
#include "viewer_driver.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

enum class Failure { None, Axis, Drawing };

// The call that throws next; it throws once.
Failure g_armed = Failure::None;

Failure chosenFailure()
{
    const QByteArray name = qgetenv("KV_PLOT_FAILURE");
    if (name == "axis")
        return Failure::Axis;
    if (name == "drawing")
        return Failure::Drawing;
    std::fprintf(stderr, "KV_PLOT_FAILURE must be axis or drawing\n");
    std::abort();
}

bool disarm(Failure failure)
{
    if (g_armed != failure)
        return false;
    g_armed = Failure::None;
    return true;
}

// How long the replots after the error may take before the driver gives up on them.
constexpr qint64 kReplotWaitMs = 5000;

enum class Stage { Starting, Settling, Baseline, Failing, Recovering, Done };

struct Run {
    Stage stage = Stage::Starting;
    QCustomPlot* plot = nullptr;
    int replots = 0;           // replots of the plot that ran to their end
    int replotsAsked = 0;      // `replots` when the last replot was asked for
    QImage before;             // the plot before the error
    QElapsedTimer sinceError;  // from the closing of the box
};

Run g_run;

// The way the viewer itself asks: a queued replot, run from the event loop.
void askForReplot()
{
    g_run.replotsAsked = g_run.replots;
    g_run.plot->replot(QCustomPlot::rpQueuedReplot);
}

bool replotDone() { return g_run.replots > g_run.replotsAsked; }

void finish()
{
    const int after = g_run.replots - g_run.replotsAsked;
    const QImage now = g_run.plot->grab().toImage();
    std::fprintf(stderr, "=== replots after the error: %d ===\n", after);
    std::fprintf(stderr, "=== plot as before the error: %s ===\n",
                 after > 0 && now == g_run.before ? "yes" : "no");
    g_run.stage = Stage::Done;
    QApplication::closeAllWindows();
}

void step()
{
    if (viewer_driver::printAndCloseBox()) {
        if (g_run.stage == Stage::Failing) {
            g_run.stage = Stage::Recovering;
            g_run.sinceError.start();
            askForReplot();
        }
        return;
    }
    if (!viewer_driver::connectionAccepted())
        return;
    switch (g_run.stage) {
    case Stage::Starting:
        if (QWidget* window = viewer_driver::mainWindow()) {
            g_run.plot = window->findChild<QCustomPlot*>();
            if (!g_run.plot)
                return;
            QObject::connect(g_run.plot, &QCustomPlot::afterReplot, [] { ++g_run.replots; });
            g_run.stage = Stage::Settling;
            // Ends the program whatever happens.
            QTimer::singleShot(30000, [] { QApplication::closeAllWindows(); });
        }
        return;
    case Stage::Settling:
        // The window at its size before the picture: shown, and replotted once since.
        if (QWidget* window = viewer_driver::mainWindow();
            window && window->windowHandle() && window->windowHandle()->isExposed()) {
            g_run.stage = Stage::Baseline;
            askForReplot();
        }
        return;
    case Stage::Baseline:
        if (replotDone()) {
            g_run.before = g_run.plot->grab().toImage();
            g_run.stage = Stage::Failing;
            g_armed = chosenFailure();
            askForReplot();
        }
        return;
    case Stage::Recovering:
        if (replotDone() || g_run.sinceError.elapsed() > kReplotWaitMs)
            finish();
        return;
    case Stage::Failing:
    case Stage::Done:
        return;
    }
}

void startDriving() { viewer_driver::pollFromTheStart(step); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)

// Stands in for the edge-label rule's tick test, which the time axis's painter calls for each
// tick: fails once when armed, and otherwise answers as the rule does.
bool tick_shift::tick_in_range(double x, double xMin, double xMax)
{
    if (disarm(Failure::Axis))
        throw std::runtime_error("the time axis failed to paint");
    using TickInRange = bool (*)(double, double, double);
    static const auto rule = reinterpret_cast<TickInRange>(
        dlsym(RTLD_NEXT, "_ZN10tick_shift13tick_in_rangeEddd"));
    if (!rule)
        std::abort();
    return rule(x, xMin, xMax);
}

// Stands in for QCustomPlot's own: fails once when armed (the first line of a replot is one of
// the grid's), and otherwise draws the line.
void QCPPainter::drawLine(const QLineF& line)
{
    if (disarm(Failure::Drawing))
        throw std::runtime_error("a line of the plot failed to draw");
    using DrawLine = void (*)(QCPPainter*, const QLineF&);
    static const auto qcpDrawLine = reinterpret_cast<DrawLine>(
        dlsym(RTLD_NEXT, "_ZN10QCPPainter8drawLineERK6QLineF"));
    if (!qcpDrawLine)
        std::abort();
    qcpDrawLine(this, line);
}
