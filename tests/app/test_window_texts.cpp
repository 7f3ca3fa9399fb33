/*
 * Checks the pure text and value helpers behind the main window: the title and status-bar strings,
 * the default screenshot file name, the tag list and time range handed over for export, and the
 * DPI scaling of the application font. Expected times are built with localTime, so the assertions
 * match whatever local zone formats them back, except the epoch test, which depends on the fixed
 * zone named inside it. The font tests change the process-wide QApplication font and set the
 * original back at the end, so later tests in the same process see it unchanged.
 */
#include "app/dpi_font.h"
#include "app/export_handover.h"
#include "app/window_texts.h"
#include "app_test_support.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QScreen>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Converts a local calendar date and time to epoch seconds, so each expectation reads as the same
// wall-clock text the helpers format in local time.
qint64 localTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

}  // namespace

TEST(WindowTexts, TitleNamesVersionAndDatabase)
{
    vontrel::ConnSettings s;
    s.host = "db.plant";
    s.port = 6543;
    s.dbname = "tsdb_line2";
    EXPECT_EQ(window_title("1.2.3", s),
              "Kavrel 1.2.3 (Connected to TSDB with db.plant:6543/tsdb_line2)");
}

TEST(WindowTexts, LeftStatus)
{
    EXPECT_EQ(connection_status_text(true), "  Connected to TSDB  ");
    EXPECT_EQ(connection_status_text(false), "  Fail to connect to TSDB!  ");
    // A positive timestamp is formatted as yyyy-MM-dd hh:mm:ss padded with two spaces on each
    // side; nullopt and zero both yield no text.
    EXPECT_EQ(current_time_status_text(localTime(2024, 3, 5, 14, 7, 9)),
              QString("  Current Time: 2024-03-05 14:07:09  "));
    EXPECT_FALSE(current_time_status_text(std::nullopt));
    EXPECT_FALSE(current_time_status_text(0));
}

TEST(WindowTexts, RightStatus)
{
    const double fresh = localTime(2024, 3, 5, 14, 7, 9) + 0.75;  // the fraction is dropped
    // Runtime mode reports the rate in seconds, history mode reports N/A whatever the rate, and
    // any other mode value, such as 3, yields no text.
    EXPECT_EQ(
        refresh_status_text(RUNTIME_MODE, 5, fresh),
        QString("  Running Mode, Figure data freshed at 2024-03-05 14:07:09, Fresh rate: 5 sec  "));
    EXPECT_EQ(
        refresh_status_text(HISTORY_MODE, 5, fresh),
        QString("  History Mode, Figure data freshed at 2024-03-05 14:07:09, Fresh rate: N/A  "));
    EXPECT_FALSE(refresh_status_text(3, 1, fresh));
}

// Unlike current_time_status_text, zero is not treated as missing here: it formats as the epoch
// shifted by the local offset.
TEST(WindowTexts, NothingPublishedYetShowsTheEpochInLocalTime)
{
    // The test runs in Asia/Kolkata (UTC+5:30).
    EXPECT_EQ(
        refresh_status_text(HISTORY_MODE, 1, 0.0),
        QString("  History Mode, Figure data freshed at 1970-01-01 05:30:00, Fresh rate: N/A  "));
}

TEST(WindowTexts, DefaultScreenshotName)
{
    const qint64 end = localTime(2024, 3, 5, 14, 7, 9);
    const qint64 now = localTime(2025, 1, 2, 3, 4, 5);
    // The plotted window end is used when given, with underscores between all six fields and a
    // .png suffix; -1 and nullopt both fall back to now.
    EXPECT_EQ(default_screenshot_name(end, now), "fig_2024_03_05_14_07_09.png");
    // Back to live: the live window ends now.
    EXPECT_EQ(default_screenshot_name(-1, now), "fig_2025_01_02_03_04_05.png");
    EXPECT_EQ(default_screenshot_name(std::nullopt, now), "fig_2025_01_02_03_04_05.png");
}

TEST(ExportHandover, ShownRowsWithTagsInRowOrderAndThePlottedRange)
{
    TableData t;
    t.tableData[0].DBID = 7;
    t.tableData[1].DBID = 9;
    t.tableData[1].Show = false;  // loaded but hidden
    t.tableData[4].DBID = 3;
    t.tableData[6].DBID = 7;  // twice
    GraphData g;
    g.time_array = {1000, 1001, 1002};
    // Only rows with Show set contribute, in row index order and with duplicates kept, while rows
    // never given an id add nothing; the range is the first and last entries of time_array.
    const ExportHandover h = export_handover(t, g);
    EXPECT_EQ(h.tag_ids, (std::vector<int>{7, 3, 7}));
    EXPECT_EQ(h.start_ts, 1000);
    EXPECT_EQ(h.end_ts, 1002);

    g.time_array = {1500};
    const ExportHandover one = export_handover(t, g);
    EXPECT_EQ(one.start_ts, 1500);
    EXPECT_EQ(one.end_ts, 1500);
}

TEST(ExportHandover, WithoutPlottedDataTheTableWindow)
{
    TableData t;
    t.timeInfo.endtime = 50000;
    t.timeInfo.duration_sec = 3600;
    // With no plotted samples the range is endtime minus duration_sec up to endtime: 50000 - 3600
    // = 46400.
    const ExportHandover h = export_handover(t, GraphData());
    EXPECT_TRUE(h.tag_ids.empty());
    EXPECT_EQ(h.start_ts, 46400);
    EXPECT_EQ(h.end_ts, 50000);
}

TEST(DpiFont, ScaledByDpiOver96WithoutRounding)
{
    // The result is base points times dpi/96 kept as a double, e.g. 9 * 120 / 96 = 11.25, a value
    // integer rounding would lose.
    const std::pair<double, double> cases[] = {{96, 9.0}, {120, 11.25}, {144, 13.5}, {192, 18.0}};
    for (const auto& [dpi, points] : cases)
        EXPECT_DOUBLE_EQ(scaled_point_size(9, dpi), points) << dpi;
}

TEST(DpiFont, AppliesThePrimaryScreensDpiToTheApplicationFont)
{
    // The dereferences below need the test program to have created a QApplication.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QFont before = QApplication::font();
    QFont nine = before;
    nine.setPointSize(9);
    QApplication::setFont(nine);

    adjust_font_for_dpi(*app);
    // Read at run time, so the check holds on whatever display the test uses.
    const double dpi = app->primaryScreen()->logicalDotsPerInch();
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 9 * dpi / 96.0);

    // A font sized in pixels has no point size to scale, so adjust_font_for_dpi leaves the pixel
    // size at 14.
    QFont pixels = before;
    pixels.setPixelSize(14);
    QApplication::setFont(pixels);
    adjust_font_for_dpi(*app);
    EXPECT_EQ(QApplication::font().pixelSize(), 14);

    QApplication::setFont(before);
}
