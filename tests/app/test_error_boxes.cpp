// The hook's boxes open from the event loop, never inside the code that failed or inside one
// another; an error storm leaves only a few to answer; a widget whose paint failed is painted
// again, ever more slowly while its paints fail, and a plot whose replot failed is replotted once.

#include "app/failed_paints.h"
#include "app/repeated_errors.h"
#include "app/unexpected_error_boxes.h"
#include "app/unhandled_error_hook.h"
#include "app_test_support.h"
#include "log_capture.h"
#include "plot/drawing_repair.h"
#include "shims/slot_guard.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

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

// An error thrown at line `line` of a.cpp: errors of one line are of one kind.
void report(const QString& message, int line = 1)
{
    qt_exception_hook(QStringLiteral("std::runtime_error"), message,
                      {QStringLiteral("  File \"a.cpp\", line %1, in f()").arg(line)});
}

// Lets the event loop run for `ms` milliseconds.
void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first trace of a process takes a while to name its frames.
constexpr int kFirstReportMs = 10'000;

}  // namespace

TEST(UnexpectedErrorBoxes, AnErrorWhileABoxIsOpenWaitsForItToClose)
{
    LogCapture log;
    BoxWatch boxes;
    boxes.whileOpen = [] {
        report("second", 2);
        report("third", 3);
    };
    report("first", 1);
    EXPECT_TRUE(boxes.shown.isEmpty()) << "not inside the code that failed";
    pumpFor(100);

    EXPECT_EQ(boxes.mostOpen, 1);
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_TRUE(boxes.shown[0].endsWith("std::runtime_error: first\n"));
    EXPECT_TRUE(boxes.shown[1].endsWith("std::runtime_error: second\n"));
    EXPECT_TRUE(boxes.shown[2].endsWith("std::runtime_error: third\n"));
    EXPECT_EQ(log.count("Unhandled exception"), 3);
}

// The one change to "one box and one record per error": errors of one kind (the same type,
// thrown through the same calls), whatever their messages, share the open box or a waiting one,
// which shows the first message and counts the others; only the first is logged with its trace,
// the others are counted, once, into a line of their own.
TEST(UnexpectedErrorBoxes, ErrorsOfOneKindShareABoxAndARecordWhateverTheirMessages)
{
    LogCapture log;
    BoxWatch boxes;
    boxes.whileOpen = [] {
        report("tick 1", 1);
        report("tick 2", 1);
        report("row 3 failed", 2);
        report("row 4 failed", 2);
        report("row 5 failed", 2);
    };
    report("tick 0", 1);
    pumpFor(100);

    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].endsWith("std::runtime_error: tick 0\n"));
    EXPECT_TRUE(boxes.shown[1].contains("std::runtime_error: row 3 failed\n"));
    EXPECT_TRUE(boxes.shown[1].endsWith("occurred 3 times before this box could open; the first "
                                        "is shown.\n"));
    EXPECT_EQ(log.count("Traceback"), 2);
    EXPECT_EQ(log.count("while it was open"), 0) << "counted in the repeats' line alone";

    log_counted_repeats();
    EXPECT_EQ(log.count("Unhandled exception repeated 2 more times (kind "), 2);
    EXPECT_EQ(log.count("; its trace is logged under that kind); the last: std::runtime_error: "
                        "tick 2 (thrown at File \"a.cpp\", line 1, in f())"),
              1);
    EXPECT_EQ(log.count("repeated 2 more times"), 2) << "and the rows' line";
    log_counted_repeats();
    EXPECT_EQ(log.count("repeated"), 2) << "counted once";
}

// Errors of many kinds while a box is open: a few wait, and the rest are counted into one last box
// that points to the log; nothing more is kept for them.
TEST(UnexpectedErrorBoxes, AStormLeavesOnlyAFewBoxesToAnswer)
{
    LogCapture log;
    BoxWatch boxes;
    constexpr int kKinds = 10;
    constexpr int kEach = 20;
    boxes.whileOpen = [] {
        for (int n = 0; n < kEach; ++n)
            for (int line = 1; line <= kKinds; ++line)
                report(QStringLiteral("error %1 of line %2").arg(n).arg(line), line);
    };
    report("the first", 100);
    pumpFor(100);

    ASSERT_EQ(boxes.shown.size(), 5) << "the open box, three waiting, and the last";
    for (int line = 1; line <= 3; ++line) {
        EXPECT_TRUE(boxes.shown[line].contains(QStringLiteral("error 0 of line %1\n").arg(line)));
        EXPECT_TRUE(boxes.shown[line].contains("occurred 20 times"));
    }
    EXPECT_EQ(boxes.shown[4], "140 further errors occurred while the boxes before this one "
                              "waited. The log has them.\n");
    EXPECT_EQ(boxes.mostOpen, 1);
    EXPECT_EQ(log.count("Traceback"), 1 + kKinds);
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

// While its paints fail, a widget is painted again ever more slowly, never in a loop; once they
// succeed again, it is whole and nothing more is asked for.
TEST_F(FailedPaints, AWidgetWhosePaintsKeepFailingIsPaintedAgainEverMoreSlowlyUntilOneSucceeds)
{
    widget.failing = 1000;
    widget.repaint();
    // Once more at once, then after 250 ms.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return widget.paints >= paintsBefore + 3; }, kFirstReportMs));
    const int failedSoFar = widget.paints;
    pumpFor(1000);
    // Then after 500 and 1000 ms more: at most two paints in that second, never a loop.
    EXPECT_LE(widget.paints, failedSoFar + 2);
    EXPECT_EQ(boxes.openedInPaint, 0);
    EXPECT_EQ(boxes.mostOpen, 1);

    widget.failing = 0;
    const int beforeRecovery = widget.paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.paints > beforeRecovery; }, kFirstReportMs));
    EXPECT_EQ(widget.paints, beforeRecovery + 1) << "painted again, whole";
    pumpFor(1000);
    EXPECT_EQ(widget.paints, beforeRecovery + 1) << "nothing more asked for";
}

TEST(PaintRetries, TheWaitsDoubleUpToTheLongest)
{
    const struct {
        int failedPaints;
        int waitMs;
    } cases[] = {{1, 0}, {2, 250}, {3, 500}, {4, 1000}, {5, 2000}, {7, 8000}, {8, 8000},
                 {1000, 8000}};
    for (const auto& c : cases)
        EXPECT_EQ(failed_paints::retry_delay_ms(c.failedPaints), c.waitMs) << c.failedPaints;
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

namespace {

// Repaired as the viewer's plot is: every drawing it starts runs under repairing_failure.
class RepairedPlot : public QCustomPlot {
protected:
    bool event(QEvent* event) override
    {
        return plot_drawing::repairing_failure(*this, [&] { return QCustomPlot::event(event); });
    }
};

// Fails to draw while `failing` drawings remain.
class FailingItem : public QCPAbstractItem {
public:
    explicit FailingItem(QCustomPlot* plot) : QCPAbstractItem(plot) {}
    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
    int failing = 0;

protected:
    void draw(QCPPainter*) override
    {
        if (failing > 0) {
            --failing;
            throw std::runtime_error("an item failed to draw");
        }
    }
};

}  // namespace

// A replot that failed leaves the paint buffers half drawn, which the next paint would show: the
// plot is replotted once more from the event loop. When that replot fails too, nothing more is
// asked for.
TEST(FailedReplots, APlotWhoseReplotFailedIsReplottedOnceMore)
{
    const apptest::InstalledErrorHook hook;
    LogCapture log;
    BoxWatch boxes;
    RepairedPlot plot;
    plot.resize(200, 100);
    auto* item = new FailingItem(&plot);
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });

    item->failing = 1;
    plot.replot(QCustomPlot::rpQueuedReplot);
    EXPECT_TRUE(QTest::qWaitFor([&] { return replots > 0; }, kFirstReportMs));
    EXPECT_EQ(item->failing, 0);
    EXPECT_EQ(replots, 1) << "replotted once more, whole";

    item->failing = 1000;
    plot.replot(QCustomPlot::rpQueuedReplot);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->failing < 999; }, kFirstReportMs));
    pumpFor(200);
    EXPECT_EQ(item->failing, 998) << "the replot that failed and one more, no loop";
    EXPECT_EQ(replots, 1);

    item->failing = 0;
    plot.replot(QCustomPlot::rpQueuedReplot);
    EXPECT_TRUE(QTest::qWaitFor([&] { return replots > 1; }, kFirstReportMs));
    EXPECT_EQ(replots, 2) << "the next replot asked for draws again";
}

// Only so many different errors are remembered: one forgotten keeps the repeats counted so far
// for the next summary, and is logged whole again should it recur.
TEST(RepeatedErrors, AForgottenErrorKeepsItsCountAndIsNewAgain)
{
    RepeatedErrors seen(2);
    EXPECT_TRUE(seen.occurred("a", "A: 1", "record a", 0));
    EXPECT_FALSE(seen.occurred("a", "A: 2", "record a", 0));
    EXPECT_TRUE(seen.occurred("b", "B: 1", "record b", 0));
    EXPECT_TRUE(seen.occurred("c", "C: 1", "record c", 0));  // "a", reported longest ago, goes

    const std::vector<RepeatedErrors::Summary> summaries = seen.takeSummaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_TRUE(summaries[0].line.startsWith("Unhandled exception repeated 1 more times"));
    EXPECT_TRUE(summaries[0].line.endsWith("the last: A: 2"));
    EXPECT_EQ(summaries[0].record, "record a") << "its trace, should it have to be logged again";
    EXPECT_TRUE(seen.occurred("a", "A: 3", "record a", 0));
    EXPECT_FALSE(seen.occurred("c", "C: 2", "record c", 0));
    EXPECT_EQ(seen.takeSummaries().size(), 1u);
    EXPECT_TRUE(seen.takeSummaries().empty());
}

// Once the log has gone on to a new file, the trace a kind's repeats point to may be rotated
// away: the next occurrence is logged whole again, and a summary says under which file its
// trace was last logged, so that the hook logs it again after the line when that file is gone.
TEST(RepeatedErrors, AKindIsLoggedWholeAgainOnceTheLogHasGoneOnToANewFile)
{
    RepeatedErrors seen(8);
    const struct {
        std::uint64_t generation;
        bool wholeNow;
    } occurrences[] = {{0, true}, {0, false}, {1, true}, {1, false}, {1, false}, {3, true}};
    for (const auto& o : occurrences)
        EXPECT_EQ(seen.occurred("k", "K", "record", o.generation), o.wholeNow) << o.generation;

    std::vector<RepeatedErrors::Summary> summaries = seen.takeSummaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_TRUE(summaries[0].line.startsWith("Unhandled exception repeated 3 more times (kind " +
                                             kind_id("k") + ";"));
    EXPECT_EQ(summaries[0].traceGeneration, 3u);

    EXPECT_FALSE(seen.occurred("k", "K", "record", 3));
    seen.traceLogged("k", 4);
    summaries = seen.takeSummaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].traceGeneration, 4u);
    EXPECT_FALSE(seen.occurred("k", "K", "record", 4)) << "logged again after the line";
}

// A kind is the type and the calls from the event loop inwards; a box's own loop, one deeper,
// changes nothing, a different caller does.
TEST(ErrorKinds, TheCallsFromTheInnermostEventLoopInwardsMakeTheKind)
{
    const QString loop = "  File \"libQt5Core.so.5\", in QEventDispatcherGlib::processEvents(x)";
    const QStringList inSlot = {"  File \"t.cpp\", line 4, in Timer::onTimeout()",
                                "  File \"u.cpp\", line 9, in helper()"};
    const QStringList inBox = {"  File \"b.cpp\", line 2, in Boxes::show()",
                               "  File \"libQt5Widgets.so.5\", in QDialog::exec()", loop};
    const QStringList outer = {"  File \"main.cpp\", line 1, in main", loop};
    const QStringList otherCaller = {"  File \"g.cpp\", line 7, in Table::refresh()",
                                     "  File \"u.cpp\", line 9, in helper()"};
    const struct {
        const char* name;
        QString type;
        QStringList frames;
        bool sameKind;
    } cases[] = {
        {"the same calls", "E", outer + inSlot, true},
        {"the same calls inside a box's loop", "E", outer + inBox + inSlot, true},
        {"another caller of the helper", "E", outer + otherCaller, false},
        {"another type", "F", outer + inSlot, false},
        {"no event loop: every frame counts", "E", QStringList{"  File \"m.cpp\", in run()"} + inSlot,
         false},
    };
    const QString kind = error_kind("E", outer + inSlot);
    for (const auto& c : cases)
        EXPECT_EQ(error_kind(c.type, c.frames) == kind, c.sameKind) << c.name;
}

// The box of an error that ends the process: nothing waiting opens after it, nothing reported
// while it is open (its loop runs timers and paints that may fail) opens over it.
TEST(UnexpectedErrorBoxes, NoBoxOpensWhileTheBoxOfTheEndIsOpen)
{
    QStringList shown;
    UnexpectedErrorBoxes* boxes = nullptr;
    UnexpectedErrorBoxes ending([&](const QString& text) {
        shown << text;
        if (text == "the end") {
            boxes->report("k2", "reported while the end's box is open");
            pumpFor(50);
        }
    });
    boxes = &ending;
    ending.report("k1", "waiting before the end");
    ending.showNow("the end");
    pumpFor(50);
    EXPECT_EQ(shown, QStringList{"the end"});
}
