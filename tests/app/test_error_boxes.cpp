// The hook's boxes never open inside a paint or inside one another, and a widget whose paint
// failed is painted once more, but not in a loop.

#include "app/unhandled_error_hook.h"
#include "app_test_support.h"
#include "log_capture.h"
#include "plot/drawing_repair.h"
#include "shims/slot_guard.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

// A widget whose paint fails while `failing` paints remain.
class FailingPaint : public QWidget {
public:
    int failing = 0;
    int paints = 0;
    bool inPaint = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        inPaint = true;
        slot_guard::run_guarded([this] {
            if (failing > 0) {
                --failing;
                throw std::runtime_error("the widget failed to paint");
            }
        });
        inPaint = false;
    }
};

// Stands in for the box: counts boxes, how many were open at once, and boxes opened while the
// widget painted; `whileOpen` runs inside the first box, as the event loop of a real one would.
class BoxWatch {
public:
    explicit BoxWatch(const FailingPaint* widget = nullptr)
        : widget_(widget), previous_(set_unexpected_error_box([this](const QString& text) {
              shown << text;
              ++open_;
              mostOpen = std::max(mostOpen, open_);
              if (widget_ && widget_->inPaint)
                  ++openedInPaint;
              if (whileOpen)
                  std::exchange(whileOpen, nullptr)();
              --open_;
          }))
    {
    }
    ~BoxWatch() { set_unexpected_error_box(previous_); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    QStringList shown;
    int mostOpen = 0;
    int openedInPaint = 0;
    std::function<void()> whileOpen;

private:
    const FailingPaint* widget_;
    int open_ = 0;
    UnexpectedErrorBox previous_;
};

void report(const char* message)
{
    qt_exception_hook(QStringLiteral("std::runtime_error"), QString::fromLatin1(message),
                      {QStringLiteral("  File \"a.cpp\", line 1, in f()")});
}

// Lets the event loop run for `ms` milliseconds.
void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(UnexpectedErrorBoxes, AnErrorWhileABoxIsOpenWaitsForItToClose)
{
    LogCapture log;
    BoxWatch boxes;
    boxes.whileOpen = [] {
        report("second");
        report("third");
    };
    report("first");

    EXPECT_EQ(boxes.mostOpen, 1);
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_TRUE(boxes.shown[0].endsWith("std::runtime_error: first\n"));
    EXPECT_TRUE(boxes.shown[1].endsWith("std::runtime_error: second\n"));
    EXPECT_TRUE(boxes.shown[2].endsWith("std::runtime_error: third\n"));
    EXPECT_EQ(log.count("Unhandled exception"), 3);
}

// The one change to "one box per error": repeats of the open box's error, and of an error
// already waiting, add to a count instead of opening box after box; each is still logged.
TEST(UnexpectedErrorBoxes, RepeatsOfTheOpenOrAWaitingErrorAreCountedNotShownAgain)
{
    LogCapture log;
    BoxWatch boxes;
    boxes.whileOpen = [] {
        report("recurring");
        report("recurring");
        report("other");
        report("other");
        report("other");
    };
    report("recurring");

    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].endsWith("std::runtime_error: recurring\n"));
    EXPECT_TRUE(boxes.shown[1].contains("std::runtime_error: other\n"));
    EXPECT_TRUE(boxes.shown[1].endsWith("This error occurred 3 times before this box could open.\n"));
    EXPECT_EQ(log.count("Unhandled exception"), 6);
    EXPECT_EQ(log.count("occurred 2 more times while it was open"), 1);
}

namespace {

// A shown widget whose paints fail when asked to, with the hook installed.
class FailedPaints : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget.resize(40, 20);
        widget.show();
        pumpFor(100);
        paintsBefore = widget.paints;
    }

    const apptest::InstalledErrorHook hook;
    LogCapture log;
    FailingPaint widget;
    BoxWatch boxes{&widget};
    int paintsBefore = 0;
};

}  // namespace

TEST_F(FailedPaints, TheBoxOpensAfterThePaintAndTheWidgetIsPaintedOnceMore)
{
    widget.failing = 1;
    widget.repaint();
    EXPECT_EQ(log.count("Unhandled exception"), 1) << "logged at once";
    EXPECT_TRUE(boxes.shown.isEmpty()) << "no box inside the paint";
    pumpFor(200);

    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.openedInPaint, 0);
    EXPECT_EQ(widget.paints, paintsBefore + 2) << "the failed paint, then one more";
}

TEST_F(FailedPaints, APaintThatFailsAgainAsksForNoFurtherPaint)
{
    widget.failing = 1000;
    widget.repaint();
    pumpFor(300);

    EXPECT_EQ(widget.paints, paintsBefore + 2) << "the failed paint and one more, no loop";
    EXPECT_EQ(boxes.openedInPaint, 0);
    EXPECT_EQ(boxes.mostOpen, 1);
}

// Code of ours that a replot runs outside any paint (a slot of the replot's signals): its box
// waits until the replot has ended, so the plot is never left mid-replot behind a modal box and
// the replot asked for meanwhile is not dropped.
TEST(UnexpectedErrorBoxes, AFailureInsideAReplotOpensItsBoxAfterTheReplot)
{
    const apptest::InstalledErrorHook hook;
    LogCapture log;
    QCustomPlot plot;
    plot.resize(200, 100);
    int failing = 1;
    slot_guard::connect(&plot, &QCustomPlot::beforeReplot, &plot, [&failing] {
        if (failing > 0) {
            --failing;
            throw std::runtime_error("a slot of the replot failed");
        }
    });
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    bool openedInReplot = false;
    BoxWatch boxes;
    boxes.whileOpen = [&] {
        openedInReplot = plot_drawing::replot_running(plot);
        plot.replot(QCustomPlot::rpQueuedReplot);  // the timer's next refresh, behind the box
        pumpFor(50);
    };

    plot.replot();
    EXPECT_EQ(log.count("Unhandled exception"), 1) << "logged at once";
    EXPECT_TRUE(boxes.shown.isEmpty()) << "no box inside the replot";
    pumpFor(200);

    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(openedInReplot);
    EXPECT_GE(replots, 2) << "the replot asked for behind the box ran";
    const int before = replots;
    plot.replot(QCustomPlot::rpQueuedReplot);
    pumpFor(100);
    EXPECT_EQ(replots, before + 1) << "later replots run";
}
