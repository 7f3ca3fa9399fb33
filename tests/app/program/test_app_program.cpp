// The viewer program itself, started as a user starts it, with a slot that fails inside a Qt
// call: the error's trace must reach down to the slot, whatever the program's link order; and
// with a replot of the plot that fails once: the plot must draw again afterwards.

#include "case_name.h"
#include "config_ini_file.h"
#include "preloaded_environment.h"
#include "test_db.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ViewerRun {
    int exitCode = -1;
    QString output;
};

// The viewer against a scratch database of its own, with `driver` preloaded.
ViewerRun runViewer(const QString& driver, const QString& plotFailure = QString())
{
    testdb::ScratchDb db;
    QTemporaryDir workDir;
    if (!apptest::writeConfigIni(workDir.filePath("config.ini"), db.settings(false)))
        return {};
    QProcessEnvironment env = withPreloadedLibrary(driver);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!plotFailure.isEmpty())
        env.insert("KV_PLOT_FAILURE", plotFailure);
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setWorkingDirectory(workDir.path());
    viewer.setProcessChannelMode(QProcess::MergedChannels);
    viewer.start(KV_VIEWER_PROGRAM, QStringList());
    ViewerRun run;
    if (!viewer.waitForFinished(120000)) {
        viewer.kill();
        viewer.waitForFinished();
    }
    run.exitCode = viewer.exitStatus() == QProcess::NormalExit ? viewer.exitCode() : -1;
    run.output = QString::fromUtf8(viewer.readAll());
    return run;
}

// The texts of the boxes the driver printed.
QStringList boxes(const QString& output)
{
    QStringList found;
    const QString end = QStringLiteral("=== end of box ===");
    for (int at = output.indexOf("=== box "); at >= 0; at = output.indexOf("=== box ", at + 1)) {
        const int body = output.indexOf('\n', at) + 1;
        found << output.mid(at, output.indexOf(end, body) - at);
    }
    return found;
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
