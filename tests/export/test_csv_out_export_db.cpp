// Exports started from the tab against the sandbox server: completion and its box, a second
// export, a held export that is running and then cancelled, a failed connection. Berlin.
#include "export_test_support.h"
#include "test_db.h"
#include "worker_test_support.h"

#include "export/csv_out_widget.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace exporttest;

namespace {

const qint64 S = local(2025, 7, 23);

class TabExportDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        TSDBConn::tsdb_cfg = db.settings(false);
        vontrel::TagInfo flow{1, QStringLiteral("FT101"), {}};
        flow.description.insert(QStringLiteral("desc"), QStringLiteral("Feed flow"));
        TSDBConn::tag_list = {flow, vontrel::TagInfo{2, QStringLiteral("Level, tank"), {}},
                              vontrel::TagInfo{3, QStringLiteral("Unused"), {}}};
        db.exec(insertSamples({sample(S, 1, "1.5"), sample(S + 2, 2, "-4")}));
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(QStringLiteral("tab export.csv"));
    }

    // Export whatever the tab holds, answering the file dialog and Yes.
    void startExport(ui_seam::Script& script)
    {
        script.answerFileName(path);
        script.answerQuestion(QMessageBox::Yes);
        tab.export_button->click();
    }

    // The worker's queued progress and finished are all posted once its thread has ended.
    void finishExport()
    {
        ASSERT_TRUE(tab.worker_thread);
        tab.worker_thread->wait();
        QCoreApplication::processEvents();
    }

    testdb::ScratchDb db;
    QTemporaryDir dir;
    QString path;
    CsvOutWidget tab;
};

TEST_F(TabExportDbTest, CompleteExportReportsSuccessAndCanRunAgain)
{
    tab.load_screen_tags({2, 1}, S, S + 3);
    {
        ui_seam::Script script;
        startExport(script);
        ASSERT_TRUE(tab.worker_thread);
        EXPECT_FALSE(tab.export_button->isEnabled());
        EXPECT_TRUE(tab.cancel_button->isEnabled());
        EXPECT_EQ(tab.progress_bar->value(), 0);
        finishExport();

        ASSERT_EQ(script.boxes().size(), 2u);
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Export Confirmation"));
        EXPECT_EQ(script.boxes()[1].icon, QMessageBox::Information);
        EXPECT_EQ(script.boxes()[1].title, QStringLiteral("Export Complete"));
        EXPECT_EQ(script.boxes()[1].text, QStringLiteral("Data export to csv successfully!"));
    }
    // The export list holds the tags in reverse catalogue order; the name with a comma is quoted.
    const QByteArray expected = kBom + "TimeStamp,\"Level, tank\",FT101\r\n"
                                       "2025-07-23 00:00:00,0.0,1.5\r\n"
                                       "2025-07-23 00:00:01,0.0,1.5\r\n"
                                       "2025-07-23 00:00:02,-4.0,1.5\r\n"
                                       "2025-07-23 00:00:03,-4.0,1.5\r\n";
    EXPECT_EQ(readFile(path), expected);
    EXPECT_TRUE(tab.export_button->isEnabled());
    EXPECT_FALSE(tab.cancel_button->isEnabled());
    EXPECT_EQ(tab.progress_bar->value(), 100);
    ASSERT_TRUE(tab.worker_thread);
    EXPECT_FALSE(tab.worker_thread->isRunning());

    // Again, with a step of two seconds: a new worker, the bar back at 0 until it reports.
    QFile::remove(path);
    tab.sampling_time_edit->setText(QStringLiteral("2"));
    ui_seam::Script script;
    startExport(script);
    EXPECT_EQ(tab.progress_bar->value(), 0);
    finishExport();
    EXPECT_EQ(readFile(path), kBom + "TimeStamp,\"Level, tank\",FT101\r\n"
                                     "2025-07-23 00:00:00,0.0,1.5\r\n"
                                     "2025-07-23 00:00:02,-4.0,1.5\r\n");
    EXPECT_EQ(tab.progress_bar->value(), 100);
    EXPECT_EQ(script.boxes().back().title, QStringLiteral("Export Complete"));
}

TEST_F(TabExportDbTest, RunningExportCanBeCancelled)
{
    // One tag over a day with an hourly step: twelve blocks of two rows. The second read is
    // held until the test lets it go.
    ServiceRecorder recorder;
    QSemaphore reached, resume;
    recorder.beforeFetch = [&](int n) {
        if (n == 2) {
            reached.release();
            resume.acquire();
        }
    };
    tab.worker_services = recorder.services();
    tab.load_screen_tags({1}, S, S + 86400);
    tab.sampling_time_edit->setText(QStringLiteral("3600"));

    ui_seam::Script script;
    startExport(script);
    // Never leave the worker held, nor running past the recorder, when an assertion fails.
    struct Resume {
        QSemaphore& s;
        CsvOutWidget& tab;
        ~Resume()
        {
            s.release(1000);
            if (tab.worker_thread)
                tab.worker_thread->wait();
        }
    } resumeOnExit{resume, tab};
    ASSERT_TRUE(reached.tryAcquire(1, 60000));

    ASSERT_TRUE(tab.worker_thread);
    EXPECT_TRUE(tab.worker_thread->isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(tab.progress_bar->value(), 8);  // the first block
    EXPECT_FALSE(tab.export_button->isEnabled());

    tab.cancel_button->click();
    EXPECT_EQ(tab.progress_bar->value(), 0);  // at once, before the worker reacts
    EXPECT_TRUE(tab.worker_thread->isRunning());

    resume.release();
    finishExport();
    // The held read had passed its block's last check, so that block still completed.
    EXPECT_EQ(tab.progress_bar->value(), 16);
    EXPECT_TRUE(tab.export_button->isEnabled());
    EXPECT_FALSE(tab.cancel_button->isEnabled());
    EXPECT_FALSE(tab.worker_thread->isRunning());
    ASSERT_EQ(script.boxes().size(), 1u);  // the confirmation only
    EXPECT_EQ(readFile(path).count("\r\n"), 1 + 4);
    EXPECT_EQ(recorder.chunkSizes.size(), 2u);
}

TEST_F(TabExportDbTest, FailedExportOnlyRestoresTheButtons)
{
    TSDBConn::tsdb_cfg.port = 1;
    tab.load_screen_tags({1}, S, S + 10);
    ui_seam::Script script;
    startExport(script);
    finishExport();
    EXPECT_EQ(tab.progress_bar->value(), 0);
    EXPECT_TRUE(tab.export_button->isEnabled());
    EXPECT_FALSE(tab.cancel_button->isEnabled());
    EXPECT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(readFile(path), kBom + "TimeStamp,FT101\r\n");
}

}  // namespace
