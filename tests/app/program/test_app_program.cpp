// The viewer program itself, started as a user starts it, with a slot that fails inside a Qt
// call: the error's trace must reach down to the slot, whatever the program's link order.

#include "config_ini_file.h"
#include "preloaded_environment.h"
#include "test_db.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ViewerRun {
    int exitCode = -1;
    QString output;
};

ViewerRun runViewerWithFailingSlot(const QString& workDir)
{
    QProcessEnvironment env = withPreloadedLibrary(KV_SLOT_FAILURE_DRIVER);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setWorkingDirectory(workDir);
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
    testdb::ScratchDb db;
    QTemporaryDir dir;
    ASSERT_TRUE(apptest::writeConfigIni(dir.filePath("config.ini"), db.settings(false)));

    const ViewerRun run = runViewerWithFailingSlot(dir.path());
    SCOPED_TRACE(run.output.toStdString());
    EXPECT_EQ(run.exitCode, 0);
    const QStringList shown = boxes(run.output);
    ASSERT_EQ(shown.size(), 1);
    const QStringList lines = shown[0].split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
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
