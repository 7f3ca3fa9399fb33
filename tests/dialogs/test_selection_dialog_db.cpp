/*
 * Runs SelectionDialog's catalogue refresh against a scratch database from testdb. The fixture
 * inserts three tag_info rows, one flagged deleted, and points TSDBConn::tsdb_cfg at that database
 * with a password holding a semicolon. It also leaves a stale two-entry catalogue in
 * TSDBConn::tag_list, which the dialog shows until a refresh. A successful refresh is expected to
 * replace the catalogue and rebuild the list; a failing one to log exactly one error and leave
 * both untouched.
 */
#include "dialog_test_support.h"
#include "dialogs/selection_dialog.h"
#include "log_capture.h"
#include "shared/shared_state.h"
#include "test_db.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// With visibleOnly set, entries hidden by the search filter are skipped.
QStringList listTexts(const QListWidget& list, bool visibleOnly)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        if (!visibleOnly || !list.item(i)->isHidden())
            texts << list.item(i)->text();
    return texts;
}

class SelectionDialogDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        // Tag 11 is flagged deleted and must not reach the catalogue. Tag 12's description has no
        // desc key, so its label gets empty parentheses.
        db.exec("INSERT INTO tag_info (tag_id, tag_name, description, deleted) VALUES"
                " (10, 'FLOW', '{\"desc\": \"Feed\"}', false),"
                " (11, 'OLD', '{}', true),"
                " (12, 'TEMP', '{\"unit\": \"C\"}', false)");
        TSDBConn::tsdb_cfg = db.settings(false);
        // The failure test checks that this password never appears in the logged error.
        TSDBConn::tsdb_cfg.password = QStringLiteral("hunter2;x");
        // Stale entries: id 1 does not exist in the database, and id 10 has no description yet.
        TSDBConn::tag_list = {vontrel::TagInfo{1, QStringLiteral("STALE"), {}},
                              vontrel::TagInfo{10, QStringLiteral("FLOW"), {}}};
    }

    testdb::ScratchDb db;
};

TEST_F(SelectionDialogDbTest, RefreshReplacesTheCatalogueAndShowsEveryEntry)
{
    SelectionDialog dialog;
    dialog.selected_table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1: STALE ()")));
    dialog.selected_table->setItem(1, 0, new QTableWidgetItem(QStringLiteral("10: FLOW ()")));
    dialog.search_box->setText(QStringLiteral("stale"));
    ASSERT_EQ(listTexts(*dialog.signal_list, true), QStringList{"1: STALE ()"});

    // Refresh replaces tag_list with the non-deleted rows in id order and refills the list. Every
    // entry is shown although the box still holds "stale", and table rows keep their text.
    dialog.refresh_button->click();

    ASSERT_EQ(TSDBConn::tag_list.size(), 2u);
    EXPECT_EQ(TSDBConn::tag_list[0].tag_id, 10);
    EXPECT_EQ(TSDBConn::tag_list[1].tag_id, 12);
    const QStringList expected{"10: FLOW (Feed)", "12: TEMP ()"};
    EXPECT_EQ(listTexts(*dialog.signal_list, false), expected);
    EXPECT_EQ(listTexts(*dialog.signal_list, true), expected);  // the filter waits for the next edit
    EXPECT_EQ(dialog.selected_table->item(0, 0)->text(), QStringLiteral("1: STALE ()"));

    // A row whose tag left the catalogue yields an empty entry; names come from the new one.
    dialog.on_ok_button_clicked();
    ASSERT_EQ(dialog.selected_signals.size(), 16u);
    EXPECT_FALSE(dialog.selected_signals[0]);
    ASSERT_TRUE(dialog.selected_signals[1]);
    EXPECT_EQ(dialog.selected_signals[1]->desc, QStringLiteral("Feed"));
}

TEST_F(SelectionDialogDbTest, FailingRefreshLogsOnceAndChangesNothing)
{
    for (const bool unreachable : {true, false}) {
        // Two kinds of failure: a connection to port 1 and a tag_info table dropped on the
        // reachable server.
        SCOPED_TRACE(unreachable ? "server unreachable" : "catalogue read fails");
        TSDBConn::tsdb_cfg = db.settings(false);
        TSDBConn::tsdb_cfg.password = QStringLiteral("hunter2;x");
        if (unreachable)
            TSDBConn::tsdb_cfg.port = 1;
        else
            db.exec("DROP TABLE tag_info");
        SelectionDialog dialog;
        const QStringList before = listTexts(*dialog.signal_list, false);
        LogCapture log;

        dialog.refresh_tag_list();

        // Exactly one error record, starting with the fixed prefix, carrying some detail after it
        // and leaving out the password.
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].first, spdlog::level::err);
        const std::string line = log.records()[0].second;
        EXPECT_EQ(line.rfind("刷新 tag 表失败: ", 0), 0u) << line;
        EXPECT_GT(line.size(), std::string("刷新 tag 表失败: ").size());
        EXPECT_EQ(line.find("hunter2"), std::string::npos);
        // The stale catalogue and the list built from it stay as before the refresh.
        ASSERT_EQ(TSDBConn::tag_list.size(), 2u);
        EXPECT_EQ(TSDBConn::tag_list[0].tag_name, QStringLiteral("STALE"));
        EXPECT_EQ(listTexts(*dialog.signal_list, false), before);
    }
}

}  // namespace
