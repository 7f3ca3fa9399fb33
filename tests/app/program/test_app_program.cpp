// The viewer program itself, started as a user starts it, with a slot that fails inside a Qt
// call: the error's trace must reach down to the slot, whatever the program's link order; with
// a replot of the plot that fails once: the plot must draw again afterwards; and with errors in
// paints and workers while it shows live data: the window must stay usable.

#include "case_name.h"
#include "test_db.h"
#include "viewer_run.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace viewer_run;

namespace {

// The viewer against a scratch database of its own.
ViewerRun runViewer(const QString& driver, const QString& plotFailure = QString())
{
    const testdb::ScratchDb db;
    const QTemporaryDir workDir;
    Settings settings;
    if (!plotFailure.isEmpty())
        settings << qMakePair(QStringLiteral("KV_PLOT_FAILURE"), plotFailure);
    return viewer_run::runViewer(db, workDir, driver, settings);
}

// The lines of the one box the run showed: its title, the trace, the error; none when the run
// showed no box or more than one.
QStringList theOneBox(const QString& output)
{
    const QStringList shown = boxes(output);
    return shown.size() == 1 ? shown[0].split('\n', Qt::SkipEmptyParts) : QStringList();
}

int lineWith(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

}  // namespace

TEST(ViewerProgram, AnErrorThrownInASlotShowsOneBoxTracedDownToThatSlot)
{
    const ViewerRun run = runViewer(KV_SLOT_FAILURE_DRIVER);
    SCOPED_TRACE(run.output.toStdString());
    EXPECT_EQ(run.exitCode, 0);
    const QStringList lines = theOneBox(run.output);
    ASSERT_GE(lines.size(), 4) << "one box";
    EXPECT_TRUE(lines[0].contains("Unexpected Error"));
    EXPECT_EQ(lines[1], "Traceback (most recent call last):");
    EXPECT_EQ(lines.back(), "std::runtime_error: the refresh timer refused to stop");

    // Innermost call last: the emitting time bar, the slot, then the Qt call that threw.
    const int emitter = lineWith(lines, "SpanControl::on_play_button_clicked");
    const int slot = lineWith(lines, "DispDataTimer::set_history_mode()");
    EXPECT_GT(emitter, 1);
    EXPECT_GT(slot, emitter);
    EXPECT_EQ(slot, lines.size() - 3) << "the slot is the frame below the failing call";
    EXPECT_TRUE(lines[lines.size() - 2].contains("QTimer::stop()"));
    EXPECT_TRUE(lines[slot].contains("src/acquisition/disp_data_timer.cpp"));

    // The same report is logged.
    EXPECT_EQ(run.output.count("Unhandled exception"), 1);
}

namespace {

struct PlotFailureCase {
    const char* name;
    const char* failure;  // the driver's KV_PLOT_FAILURE
    const char* message;
    // Where the trace ends: the failing call, then the frame that called it.
    const char* failingCall;
    const char* caller;
};

class FailedReplot : public ::testing::TestWithParam<PlotFailureCase> {};

}  // namespace

// One replot throws; after the box is closed, the next replot runs to its end and draws the
// plot as it was before the error (QCustomPlot would otherwise hold the replot as still running
// and the paint buffer's painter open, and never draw again).
TEST_P(FailedReplot, TheNextReplotDrawsThePlotAsBeforeTheError)
{
    const PlotFailureCase& c = GetParam();
    const ViewerRun run = runViewer(KV_PLOT_FAILURE_DRIVER, c.failure);
    SCOPED_TRACE(run.output.toStdString());
    EXPECT_EQ(run.exitCode, 0);

    // Reported as any other error: one box, innermost call last.
    const QStringList lines = theOneBox(run.output);
    ASSERT_GE(lines.size(), 5) << "one box";
    EXPECT_TRUE(lines[0].contains("Unexpected Error"));
    EXPECT_EQ(lines.back(), QStringLiteral("std::runtime_error: ") + c.message);
    EXPECT_TRUE(lines[lines.size() - 2].contains("While delivering MetaCall to GraphWidget"));
    EXPECT_TRUE(lines[lines.size() - 3].contains(c.failingCall));
    EXPECT_TRUE(lines[lines.size() - 4].contains(c.caller));
    EXPECT_GE(lineWith(lines, "QCustomPlot::replot"), 0) << "thrown during a replot";
    EXPECT_EQ(run.output.count("Unhandled exception"), 1);

    EXPECT_TRUE(run.output.contains(QRegularExpression("=== replots after the error: [1-9]")));
    EXPECT_TRUE(run.output.contains("=== plot as before the error: yes ==="));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedReplot,
    ::testing::Values(
        PlotFailureCase{"in the time axis painter", "axis", "the time axis failed to paint",
                        "tick_shift::tick_in_range(double, double, double)",
                        "EdgeAxisPainter::draw(QCPPainter*)"},
        PlotFailureCase{"in QCustomPlot's own drawing", "drawing",
                        "a line of the plot failed to draw", "QCPPainter::drawLine(QLineF const&)",
                        "QCPGrid::drawGridLines"}),
    [](const auto& info) { return caseNameOf(info); });

namespace {

struct ErrorCase {
    const char* name;  // the driver's KV_ERROR_CASE
    int boxes;         // "Unexpected Error" boxes; -1: at least one
    bool plotHeldStill;
};

class ErrorsWhileTheViewerRuns : public ::testing::TestWithParam<ErrorCase> {};

// How long the driver holds each box open, as a person reading it would.
constexpr int kBoxHoldMs = 1500;

}  // namespace

// An error in a paint or a worker leaves the window usable: no box opens inside a drawing or
// inside another box, the plot goes on replotting and looks as before, a widget whose paint
// failed once is painted again, the live view queries again, a failed export is followed by
// one that completes, and Qt's painters are all ended.
TEST_P(ErrorsWhileTheViewerRuns, TheWindowStaysUsable)
{
    const ErrorCase& c = GetParam();
    const ShownTags shown;
    ASSERT_TRUE(shown.ready);
    const ViewerRun run = runViewer(shown.db, shown.workDir, KV_ERROR_REPORT_DRIVER,
                                    {{"KV_ERROR_CASE", c.name},
                                     {"KV_SETTINGS_PNG", shown.settingsFile},
                                     {"KV_BOX_HOLD_MS", QString::number(kBoxHoldMs)}});
    SCOPED_TRACE(run.output.toStdString());
    printResults(run.output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("=== still running ==="));

    const int boxes = countOf(run.output, "unexpected error boxes");
    if (c.boxes < 0) {
        EXPECT_GE(boxes, 1);
    } else {
        EXPECT_EQ(boxes, c.boxes);
    }
    EXPECT_LE(countOf(run.output, "most boxes open at once"), 1);
    EXPECT_EQ(resultOf(run.output, "boxes opened inside a drawing"), "0");

    EXPECT_GE(countOf(run.output, "replots after the error"), 1);
    if (c.plotHeldStill) {
        EXPECT_EQ(resultOf(run.output, "plot as before the error"), "yes");
    }
    if (QString(c.name).endsWith("-once")) {
        EXPECT_EQ(resultOf(run.output, "failed widget painted again as before"), "yes");
    }
    if (QString(c.name) == "timer-task") {
        EXPECT_GE(countOf(run.output, "live queries after the failed one"), 1);
    }
    if (QString(c.name) == "export-worker") {
        EXPECT_EQ(resultOf(run.output, "first export ended as a failure"), "yes");
        EXPECT_EQ(resultOf(run.output, "exports completed"), "1");
    }

    EXPECT_FALSE(run.output.contains("called with active painter"));
    EXPECT_FALSE(run.output.contains("Cannot destroy paint device that is being painted"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorsWhileTheViewerRuns,
    ::testing::Values(ErrorCase{"value-line-once", 1, true},
                      ErrorCase{"value-line-recurring", -1, true},
                      ErrorCase{"rail-once", 1, true}, ErrorCase{"rail-recurring", -1, true},
                      ErrorCase{"cell-once", 1, true}, ErrorCase{"cell-recurring", -1, true},
                      ErrorCase{"export-list-once", 1, true},
                      ErrorCase{"export-list-recurring", -1, true},
                      ErrorCase{"timer-task", 0, false}, ErrorCase{"export-worker", 0, true}),
    [](const auto& info) { return caseNameOf(info); });
