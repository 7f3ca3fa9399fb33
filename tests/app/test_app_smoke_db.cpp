/*
 * Starts the whole application through run_startup against a scratch database holding samples for
 * tag 11, with config.ini in a temporary current directory and the connect dialog accepted through
 * the UI seam. A 50 ms timer polls from inside the application's event loop: its first poll after
 * the main window exists assigns tag 11 to row 0 and signals the table, and later polls wait for
 * graph data, record what the window shows into Seen, and close the window, which ends
 * run_startup. Shared state is reset before and after, and the working directory and font
 * restored.
 */
#include "acquisition/disp_data_timer.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "app/viewer_tab_widget.h"
#include "app_test_support.h"
#include "config_ini_file.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "plot/graph_widget.h"
#include "plot/trend_curve.h"
#include "shims/ui_seam.h"
#include "table/data_grid_panel.h"
#include "test_db.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Must match the literal 11 in the SQL below.
constexpr int kTag = 11;

// Ten minutes of one sample per second for tag 11, up to now, and its catalogue entry.
void fillTenMinutes(const testdb::ScratchDb& db)
{
    db.exec(
        "INSERT INTO tag_info (tag_id, tag_name, description) VALUES (11, 'FT011', "
        "'{\"desc\": \"Feed flow\"}')");
    // Values are the epoch second modulo 100, so they stay within 0 to 99, under row 0's upper
    // limit of 100; from ten minutes back to one minute ahead there are 661 samples.
    db.exec(
        "INSERT INTO tsdata (time_stamp, tag_id, value, value_quality) "
        "SELECT g, 11, extract(epoch FROM g)::bigint % 100, 192 "
        "FROM generate_series(date_trunc('second', now()) - interval '10 minutes', "
        "date_trunc('second', now()) + interval '1 minute', interval '1 second') AS g");
}

AppFrame* mainWindow()
{
    // Null before start-up has created the frame; the final check expects null again once it has
    // been closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<AppFrame*>(w))
            return frame;
    return nullptr;
}

// What the window showed once data had arrived for the tag set at start-up.
struct Seen {
    bool dataArrived = false;
    qint64 windowSpan = 0;
    int curvePoints = 0;
    QString left;
    QString right;
    QString title;
};

}  // namespace

TEST(AppSmoke, StartsConnectsAndShowsDataOnceATagIsSet)
{
    reset_shared_state_for_tests();
    testdb::ScratchDb db;
    fillTenMinutes(db);
    const vontrel::ConnSettings s = db.settings(false);

    QTemporaryDir dir;
    ASSERT_TRUE(apptest::writeConfigIni(dir.filePath("config.ini"), s));
    // config.ini is written into the temporary directory, which becomes the current directory for
    // the run; the previous one is restored afterwards.
    const QString previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QFont font = QApplication::font();

    ui_seam::Script script;
    // OK in the connection dialog: the real test connection and catalogue read.
    script.answerDialog([](QDialog& d) {
        d.accept();
        return d.result();
    });

    Seen seen;
    QTimer poll;
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        AppFrame* w = mainWindow();
        if (!w)
            return;
        // polls counts only polls that found the window, so 0 means the first such poll; the tag
        // is set once and the poll returns before reading any data.
        if (polls++ == 0) {
            // As the tag selection does: a row gets the tag, the table is told.
            TableDatum& row = table_data_global.tableData[0];
            row.DBID = kTag;
            row.TagName = "FT011";
            row.UpperLimit = 100.0;
            w->viewerTab_widget->table_widget->update_table();
            emit w->viewerTab_widget->table_widget->tagChangedSignal();
            return;
        }
        seen.dataArrived = !graph_data_global.time_array.empty();
        // Generous: only a stuck query ends the wait this way.
        if (!seen.dataArrived && polls < 1200)
            return;
        seen.curvePoints = w->viewerTab_widget->graph_widget->pdi_list[0]->data()->size();
        if (seen.dataArrived)
            seen.windowSpan =
                graph_data_global.time_array.back() - graph_data_global.time_array.front();
        seen.left = w->status_left_label->text();
        seen.right = w->status_right_label->text();
        seen.title = w->windowTitle();
        // Closing the only main window ends the event loop that run_startup runs, so the call
        // below returns.
        w->close();
    });
    poll.start(50);
    // Blocks until the application quits; every check of the window happens in the poll slot
    // above.
    const int code = run_startup(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    poll.stop();
    QDir::setCurrent(previousDir);
    QApplication::setFont(font);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.dataArrived);
    EXPECT_GT(seen.curvePoints, 200);
    // 1800 seconds is the selector's initial 30-minute window.
    EXPECT_EQ(seen.windowSpan, 1800) << "the first window is the selector's 30min";
    EXPECT_TRUE(seen.left.startsWith("  Current Time: ")) << seen.left.toStdString();
    EXPECT_TRUE(seen.right.startsWith("  Running Mode, Figure data freshed at "))
        << seen.right.toStdString();
    EXPECT_TRUE(seen.title.endsWith("/" + s.dbname + ")"));
    // The catalogue read at start-up holds exactly the one tag inserted.
    ASSERT_EQ(TSDBConn::tag_list.size(), 1u);
    EXPECT_EQ(TSDBConn::tag_list[0].tag_name, "FT011");
    EXPECT_FALSE(mainWindow());
    reset_shared_state_for_tests();
}
