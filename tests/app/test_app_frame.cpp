/*
 * Google Test cases that build a whole AppFrame offline, with PT3, FT7 and TT9 as the connection's
 * tag catalogue, and drive it by emitting the signals of its timer, span control and plot, or by
 * writing the shared table and graph globals first. They check the title, tabs and size, both
 * status labels, the hand-off of plotted tags to the export tab, refusal to close while an export
 * thread runs, and the layout at the default size in light and dark themes. The fixture sets the
 * globals before building the frame and runs the timer's cleanup before destroying it.
 */
#include "acquisition/disp_data_timer.h"
#include "app/app_frame.h"
#include "app/viewer_tab_widget.h"
#include "app_test_support.h"
#include "export/csv_out_widget.h"
#include "log_config/log_config.h"
#include "plot/floating_data_window.h"
#include "plot/graph_widget.h"
#include "shims/ui_seam.h"
#include "table/data_grid_panel.h"
#include "timenav/period_selector.h"
#include "timenav/span_control.h"

#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QListWidget>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Seconds since the epoch of a local wall-clock time, so that the labels, which print local time,
// show exactly the digits given here whatever the machine's zone.
qint64 localTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

// A catalogue entry with only its id and name set; other fields keep their defaults.
vontrel::TagInfo tag(int id, const char* name)
{
    vontrel::TagInfo t;
    t.tag_id = id;
    t.tag_name = name;
    return t;
}

class MainWindow : public apptest::OfflineTest {
protected:
    void SetUp() override
    {
        OfflineTest::SetUp();
        // The title test expects this name at its end.
        TSDBConn::tsdb_cfg.dbname = "tsdb_line2";
        // Ids 3, 7 and 9 are the DBIDs the export test puts into table rows, so the export list
        // can show these names.
        TSDBConn::tag_list = {tag(3, "PT3"), tag(7, "FT7"), tag(9, "TT9")};
        window = std::make_unique<AppFrame>();
    }
    void TearDown() override
    {
        // The timer is reached through the frame, so its cleanup must run before the reset; in the
        // other order timer() would dereference a destroyed widget.
        window->viewerTab_widget->disp_data_timer->cleanup();
        window.reset();
        OfflineTest::TearDown();
    }

    // Valid only while window is alive, between SetUp and the reset in TearDown.
    DispDataTimer& timer() { return *window->viewerTab_widget->disp_data_timer; }

    std::unique_ptr<AppFrame> window;
};

}  // namespace

TEST_F(MainWindow, TitleTabsSizeAndConnectionState)
{
    EXPECT_EQ(window->windowTitle(),
              "Kavrel " + log_config::product_version() +
                  " (Connected to TSDB with /nonexistent/kv-app-test:5432/tsdb_line2)");
    EXPECT_EQ(window->size(), QSize(1320, 850));
    EXPECT_EQ(window->parent(), nullptr);
    ASSERT_EQ(window->tab_widget->count(), 2);
    EXPECT_EQ(window->tab_widget->tabText(0), "Viewer");
    EXPECT_EQ(window->tab_widget->widget(0), window->viewerTab_widget);
    EXPECT_EQ(window->tab_widget->tabText(1), "Exportor");
    EXPECT_EQ(window->tab_widget->widget(1), window->exportor_widget);
    // Offline, the connection attempt fails and the left label reports it; the right label stays
    // empty until graph data is published.
    EXPECT_EQ(window->status_left_label->text(), "  Fail to connect to TSDB!  ");
    EXPECT_EQ(window->status_right_label->text(), "");
}

TEST_F(MainWindow, LeftStatusFollowsTheNewestLiveData)
{
    // 14:07:09 on 2024-03-05 local time becomes the label's "yyyy-MM-dd hh:mm:ss" text.
    table_data_global.timeInfo.currenttime = localTime(2024, 3, 5, 14, 7, 9);
    emit timer().current_data_ready_signal();
    EXPECT_EQ(window->status_left_label->text(), "  Current Time: 2024-03-05 14:07:09  ");

    // A time of 0 is taken as "no data yet", so the previous text must survive.
    table_data_global.timeInfo.currenttime = 0;  // unset: the label keeps its text
    emit timer().current_data_ready_signal();
    EXPECT_EQ(window->status_left_label->text(), "  Current Time: 2024-03-05 14:07:09  ");
}

TEST_F(MainWindow, RightStatusAfterAPublicationAndAfterPausing)
{
    // A fresh rate of 5 appears as "Fresh rate: 5 sec" while running.
    table_data_global.timeInfo.fresh_rate = 5;
    graph_data_global.fresh_time = double(localTime(2024, 3, 5, 14, 7, 9));
    emit timer().graph_data_ready_signal();
    EXPECT_EQ(window->status_right_label->text(),
              "  Running Mode, Figure data freshed at 2024-03-05 14:07:09, Fresh rate: 5 sec  ");

    // The span control's change starts the display timer, which pausing must then stop.
    emit window->viewerTab_widget->spanControl->time_ctrl_change_signal();
    ASSERT_TRUE(timer().timer->isActive());
    // The play button pauses: the timer stops, then the status shows the history mode.
    window->viewerTab_widget->spanControl->on_play_button_clicked();
    EXPECT_FALSE(timer().timer->isActive());
    EXPECT_EQ(window->status_right_label->text(),
              "  History Mode, Figure data freshed at 2024-03-05 14:07:09, Fresh rate: N/A  ");
}

TEST_F(MainWindow, PlotHandsItsShownTagsAndRangeToTheExportTab)
{
    auto& rows = table_data_global.tableData;
    // Rows hold ids 9, 3 and 7; row 2 is hidden, so only 9 and 3 are expected in the export list,
    // in row order, with names looked up from the catalogue.
    rows[0].DBID = 9;
    rows[1].DBID = 3;
    rows[2].DBID = 7;
    rows[2].Show = false;
    graph_data_global.time_array = {localTime(2024, 3, 5, 10, 0, 0),
                                    localTime(2024, 3, 5, 11, 0, 0)};

    // The hand-off also switches to the export tab, index 1.
    emit window->viewerTab_widget->graph_widget->add_to_exportor_signal();
    EXPECT_EQ(window->tab_widget->currentIndex(), 1);
    QStringList exported;
    for (int i = 0; i < window->exportor_widget->listWidget2->count(); ++i)
        exported << window->exportor_widget->listWidget2->item(i)->text();
    EXPECT_EQ(exported, (QStringList{"9: TT9 ()", "3: PT3 ()"}));
    // The export range is the plotted window's first and last time stamps, 10:00 and 11:00.
    EXPECT_EQ(window->exportor_widget->start_time_edit->dateTime().toSecsSinceEpoch(),
              graph_data_global.time_array.front());
    EXPECT_EQ(window->exportor_widget->end_time_edit->dateTime().toSecsSinceEpoch(),
              graph_data_global.time_array.back());
}

TEST_F(MainWindow, CloseIsRefusedWhileAnExportRunsThenShutsTheTimerDown)
{
    QTemporaryDir dir;
    QSemaphore entered;
    QSemaphore release;
    // The export's connection step is replaced: it signals entered, blocks until release, then
    // throws, so the export stays running for exactly as long as the test chooses.
    ExportServices held = ExportServices::standard();
    held.open_connection = [&](const vontrel::ConnSettings&) -> vontrel::ConnectionPtr {
        entered.release();
        release.acquire();
        throw std::runtime_error("export ended by the test");
    };
    ExportInfo info;
    info.dbid_list = {3};
    info.tag_list = QStringList{QStringLiteral("PT3")};
    info.start_time_stamp = 1'700'000'000;
    info.end_time_stamp = 1'700'000'010;
    info.file_name = dir.filePath("export.csv");
    window->exportor_widget->worker_thread = std::make_unique<WorkerThread>(info, held);
    window->exportor_widget->worker_thread->start();
    // Closing is attempted only once the worker is inside the export.
    entered.acquire();

    window->show();
    emit window->viewerTab_widget->spanControl->time_ctrl_change_signal();
    ASSERT_TRUE(timer().timer->isActive());
    {
        ui_seam::Script script;
        // Each refused close shows its own warning; two attempts give two boxes, and neither hides
        // the window nor stops the timer.
        EXPECT_FALSE(window->close());
        EXPECT_FALSE(window->close());
        ASSERT_EQ(script.boxes().size(), 2u);
        EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(script.boxes()[0].title, "Data Exporting");
        EXPECT_EQ(script.boxes()[0].text,
                  "Brennix is exporting data, please wait or cancel before close.");
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(timer().timer->isActive());

    // The export is let go and its thread joined; the thrown error ends it, after which closing
    // succeeds without a box and stops the timer.
    release.release();
    window->exportor_widget->worker_thread->wait();
    ui_seam::Script script;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(timer().timer->isActive());
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(MainWindow, ClosesWhenNoExportWasEverStarted)
{
    window->show();
    ui_seam::Script script;
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(MainWindow, AtTheDefaultSizeThePlotHoldsSixteenValueLinesAndTheTableScrolls)
{
    // All MAXLINE rows get ids and long descriptions, more than the table can show at once.
    for (int r = 0; r < MAXLINE; ++r) {
        TableDatum& row = table_data_global.tableData[std::size_t(r)];
        row.DBID = 100 + r;
        row.Description = QStringLiteral("Condenser outlet temperature %1").arg(r);
    }
    ViewerTabWidget& viewer = *window->viewerTab_widget;
    viewer.table_widget->update_table();
    window->show();
    GraphWidget& plot = *viewer.graph_widget;
    // The value window is filled for every line and the plot replotted so that its geometry
    // matches a full window.
    plot.cursor_window->update_values(QVector<double>(MAXLINE, 1234.5));
    plot.replot();

    // The plot must take more than half of the viewer's height; the message gives both numbers.
    EXPECT_GT(plot.height(), viewer.height() / 2) << plot.height() << " of " << viewer.height();
    const QRect dataArea = plot.axisRect()->rect();
    const QRect valueWindow = plot.cursor_window->geometry();
    // The cursor value window must fit inside the axis rectangle, with no part below the data
    // area.
    EXPECT_TRUE(dataArea.contains(valueWindow))
        << "value window bottom " << valueWindow.bottom() << ", data area bottom "
        << dataArea.bottom();

    const dataGridPanel& table = *viewer.table_widget;
    EXPECT_TRUE(table.verticalScrollBar()->isVisible());
    // Bottom of row 3, the fourth row, in viewport coordinates; it must fit in the viewport while
    // the scroll bar shows for the rest.
    const int fourthRowBottom = table.rowViewportPosition(3) + table.rowHeight(3);
    EXPECT_LE(fourthRowBottom, table.viewport()->height());
}

namespace {

// Pixels of `box`'s indicator, inside its border, much lighter than the dark theme's fill.
int lightPixelsInsideIndicator(QCheckBox& box)
{
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()
                                ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box)
                                .adjusted(2, 2, -2, -2);
    const QImage image = box.grab().toImage();
    int light = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            light += QColor(image.pixel(x, y)).lightness() > 200;
    return light;
}

}  // namespace

TEST_F(MainWindow, BothThemesShowTheWholeTimeBarCaptionsAndDarkTicksCheckedBoxes)
{
    // The font of an X session without desktop settings; offscreen Qt falls back to 12 pt, which
    // the time bar's 400 px do not hold in either theme.
    const QFont savedFont = QApplication::font();
    // The fixed 9 pt font makes the width checks independent of the platform's default font.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    // One row with an id, so that the table has check boxes to test.
    table_data_global.tableData[0].DBID = 100;
    ViewerTabWidget& viewer = *window->viewerTab_widget;
    viewer.table_widget->update_table();
    GraphWidget& plot = *viewer.graph_widget;
    const PeriodSelector& periods = *viewer.spanControl->periodSelector();
    window->show();

    // Light first, then dark; processEvents lets the new style reach the widgets before they are
    // measured.
    for (const bool dark : {false, true}) {
        dark ? plot.set_dark_mode() : plot.set_light_mode();
        QApplication::processEvents();
        for (QPushButton* button : periods.findChildren<QPushButton*>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            // The button's contents rectangle must be at least as wide as its caption's advance,
            // or the caption is cut.
            const int room = button->style()
                                 ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                                 .width();
            EXPECT_GE(room, button->fontMetrics().horizontalAdvance(button->text()))
                << (dark ? "dark " : "light ") << button->text().toStdString();
        }
        QComboBox& combo = *periods.combo();
        QStyleOptionComboBox option;
        option.initFrom(&combo);
        // Editability changes the edit field's rectangle, so the option must match the combo box.
        option.editable = combo.isEditable();
        const int room = combo.style()
                             ->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, &combo)
                             .width();
        EXPECT_GE(room, combo.fontMetrics().horizontalAdvance(combo.currentText()))
            << (dark ? "dark " : "light ") << combo.currentText().toStdString();
    }

    // The theme loop ended in dark mode, so the check boxes are tested in the dark theme: checked
    // shows more than four light pixels, unchecked none.
    const auto boxes = viewer.table_widget->findChildren<QCheckBox*>();
    EXPECT_FALSE(boxes.isEmpty());
    for (QCheckBox* box : boxes) {
        box->setChecked(true);
        EXPECT_GT(lightPixelsInsideIndicator(*box), 4);
        box->setChecked(false);
        EXPECT_EQ(lightPixelsInsideIndicator(*box), 0);
    }

    // The application font is process-wide, so it is restored, with the light theme, for the tests
    // that follow.
    plot.set_light_mode();
    QApplication::setFont(savedFont);
}
