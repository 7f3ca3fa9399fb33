/*
 * Tests the viewer tab offline by driving its signals, dialogs, file load and save, and
 * drag-and-drop, then checking the shared globals and the child widgets. Each test builds a fresh
 * tab over `table_data_global` with row 0 holding tag 42, and tears the data timer down before
 * destroying the tab. `ui_seam::Script` stands in for the user by queuing file-dialog answers and
 * message-box replies, and it records what was shown. Three parameterised suites cover the
 * fourteen signal connections, the files that must fail to load without side effects, and which
 * dropped URLs lead to a load.
 */
#include "acquisition/disp_data_timer.h"
#include "app/png_text_file.h"
#include "app/screenshot_settings.h"
#include "app/viewer_tab_widget.h"
#include "app_test_support.h"
#include "crafted_png.h"
#include "log_capture.h"
#include "plot/graph_widget.h"
#include "plot/trend_curve.h"
#include "shims/ui_seam.h"
#include "table/data_grid_panel.h"
#include "table/value_format.h"
#include "timenav/period_selector.h"
#include "timenav/span_control.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSplitter>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The tab with its drag-and-drop handlers reachable.
class TestTab : public ViewerTabWidget {
public:
    using ViewerTabWidget::dragEnterEvent;
    using ViewerTabWidget::dropEvent;
};

// Tag id given to row 0 in every test; `publishTenSeconds` maps this id to data column 0.
constexpr int kTag = 42;

TableDatum& row(int i)
{
    // `std::vector::at` throws `std::out_of_range` for an index past the table, instead of reading
    // out of bounds.
    return table_data_global.tableData.at(std::size_t(i));
}

// Ten seconds of data for tag 42 in column 0, as the timer publishes it.
void publishTenSeconds()
{
    // The ten timestamps replace any earlier ones, one second apart from 1'700'000'000 to
    // 1'700'000'009.
    graph_data_global.time_array.clear();
    for (qint64 t = 1'700'000'000; t < 1'700'000'010; ++t)
        graph_data_global.time_array.push_back(t);
    // Ten rows by one column, where row r holds 10*r, so the values are 0, 10, …, 90.
    graph_data_global.data_array = FloatMatrix(10, 1);
    for (std::size_t r = 0; r < 10; ++r)
        graph_data_global.data_array.at(r, 0) = float(10 * r);
    // Only tag 42 is mapped, to column 0, so only the curve of the row holding that tag can
    // receive points.
    graph_data_global.address = {{kTag, 0}};
}

int curvePoints(const ViewerTabWidget& tab, int r)
{
    // Number of points in curve r of the plot; r is not range-checked.
    return tab.graph_widget->pdi_list[r]->data()->size();
}

QString cell(const ViewerTabWidget& tab, int r, const char* field)
{
    // The column is found by field name through `column_mapping`, so the tests do not depend on
    // column order.
    const QTableWidgetItem* item =
        tab.table_widget->item(r, tab.table_widget->column_mapping[field]);
    // A cell without an item reads as an empty string rather than failing.
    return item ? item->text() : QString();
}

class ViewerTab : public apptest::OfflineTest {
protected:
    void SetUp() override
    {
        OfflineTest::SetUp();
        // Row 0 is filled before the tab is built, so the tab starts over a table that already
        // holds tag 42.
        row(0).DBID = kTag;
        row(0).TagName = "FT101";
        tab = std::make_unique<TestTab>();
        tab->resize(900, 700);
    }
    void TearDown() override
    {
        // The timer is cleaned up while the tab still exists, and the tab is destroyed before the
        // base teardown runs.
        tab->disp_data_timer->cleanup();
        tab.reset();
        OfflineTest::TearDown();
    }

    // A screenshot file of the current view, then the rows put back to a fresh table.
    QString saveAndForget(const QString& name)
    {
        const QString path = dir.filePath(name);
        // The file lands in the temporary directory, which is removed with the fixture.
        tab->take_screenshot(path);
        // Every row goes back to a default `TableDatum`, so any value seen afterwards must have
        // come from a later load of the file.
        for (TableDatum& r : table_data_global.tableData)
            r = TableDatum();
        return path;
    }

    // A `TestTab`, so the tests can call the protected drag handlers directly.
    std::unique_ptr<TestTab> tab;
    QTemporaryDir dir;
};

// Each of the fourteen connections, by what its receiver does.
struct WiringCase {
    const char* name;
    // `arrange` runs before the signal; an `ASSERT_*` inside it returns only from the lambda, not
    // from the test.
    std::function<void(ViewerTab&, TestTab&)> arrange;
    std::function<void(TestTab&)> emitSignal;
    std::function<void(TestTab&)> check;
};
// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const WiringCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ViewerTabWiring : public ViewerTab, public ::testing::WithParamInterface<WiringCase> {};

TEST_P(ViewerTabWiring, SignalReachesItsSlot)
{
    const WiringCase& c = GetParam();
    // The script is created before `arrange` because the Save and Load cases reach it through
    // `ui_seam::Script::current()` to queue their answer.
    ui_seam::Script script;
    c.arrange(*this, *tab);
    c.emitSignal(*tab);
    c.check(*tab);
}

// Each case's name becomes the test name, so names must stay unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Connections, ViewerTabWiring,
    ::testing::Values(
        WiringCase{"LimitsRedrawTheCurve", [](auto&, auto&) { publishTenSeconds(); },
                   [](TestTab& t) { emit t.table_widget->yHiLOChangedSignal(0); },
                   [](TestTab& t) { EXPECT_EQ(curvePoints(t, 0), 10); }},
        WiringCase{"LineStyleRestylesTheCurve", [](auto&, auto&) { row(3).Color = "#123456"; },
                   [](TestTab& t) { emit t.table_widget->lineStyleChangedSignal(3); },
                   [](TestTab& t) {
                       // Only row 3's pen takes the new colour; row 4 is checked so a restyle of
                       // every curve would fail.
                       EXPECT_EQ(t.graph_widget->pdi_list[3]->pen().color(), QColor("#123456"));
                       EXPECT_NE(t.graph_widget->pdi_list[4]->pen().color(), QColor("#123456"));
                   }},
        WiringCase{"SelectedRow", [](auto&, auto&) {},
                   [](TestTab& t) { emit t.table_widget->rowSelectedSignal(5); },
                   [](TestTab& t) { EXPECT_EQ(t.graph_widget->selected_row, 5); }},
        WiringCase{"GraphDataRedrawsThePlot", [](auto&, auto&) { publishTenSeconds(); },
                   [](TestTab& t) { emit t.disp_data_timer->graph_data_ready_signal(); },
                   [](TestTab& t) {
                       // Curve 0 gets all ten points and curve 1 none, because tag 42 is mapped to
                       // column 0 only.
                       EXPECT_EQ(curvePoints(t, 0), 10);
                       EXPECT_EQ(curvePoints(t, 1), 0);
                   }},
        WiringCase{"PeriodChangeRestartsRuntimeMode",
                   [](auto&, auto&) {
                       // The period change is expected to copy the duration and refresh rate from
                       // `timeInfo` into the timer and start it.
                       table_data_global.timeInfo.duration_sec = 3600;
                       table_data_global.timeInfo.fresh_rate = 5;
                   },
                   [](TestTab& t) { emit t.spanControl->time_ctrl_change_signal(); },
                   [](TestTab& t) {
                       EXPECT_EQ(t.disp_data_timer->duration_sec, 3600);
                       EXPECT_EQ(t.disp_data_timer->fresh_rate, 5);
                       EXPECT_TRUE(t.disp_data_timer->timer->isActive());
                   }},
        WiringCase{"PauseStopsTheTimer",
                   [](auto&, TestTab& t) {
                       // The timer is started first, so that the pause has a running timer to
                       // stop.
                       emit t.spanControl->time_ctrl_change_signal();
                       ASSERT_TRUE(t.disp_data_timer->timer->isActive());
                   },
                   [](TestTab& t) { emit t.spanControl->set_history_mode_signal(); },
                   [](TestTab& t) { EXPECT_FALSE(t.disp_data_timer->timer->isActive()); }},
        WiringCase{"HistoryWindowIsRead",
                   [](auto&, auto&) {
                       // Reading history takes its end time from the shared `timeInfo`, checked
                       // through `end_timestamp`.
                       table_data_global.timeInfo.running_mode = HISTORY_MODE;
                       table_data_global.timeInfo.endtime = 1'650'000'000;
                   },
                   [](TestTab& t) { emit t.spanControl->read_history_data_signal(); },
                   [](TestTab& t) { EXPECT_EQ(t.disp_data_timer->end_timestamp, 1'650'000'000); }},
        WiringCase{"CursorValuesReachTheTable", [](auto&, auto&) {},
                   [](TestTab& t) {
                       // All `MAXLINE` entries are NaN except row 0's 12.5; the expected cell text
                       // comes from `rowValueText` rather than a literal, so the number format can
                       // change without breaking this check.
                       QVector<double> values(MAXLINE, std::nan(""));
                       values[0] = 12.5;
                       emit t.graph_widget->cursorValueChangedSignal(values);
                   },
                   [](TestTab& t) {
                       EXPECT_EQ(cell(t, 0, "Cursor"), table_text::rowValueText(12.5, 100.0, 0.0));
                   }},
        WiringCase{"CurrentValuesReachTheTable", [](auto&, auto&) { row(0).Current = 7.25; },
                   [](TestTab& t) { emit t.disp_data_timer->current_data_ready_signal(); },
                   [](TestTab& t) {
                       // Row 0's `Current` value is expected in the Current column, formatted
                       // through `rowValueText`.
                       EXPECT_EQ(cell(t, 0, "Current"), table_text::rowValueText(7.25, 100.0, 0.0));
                   }},
        WiringCase{"ZoomReachesTheTimeBar", [](auto&, auto&) {},
                   [](TestTab& t) { emit t.graph_widget->zoom_in_signal(1, 1'650'000'123); },
                   [](TestTab&) {
                       // The zoom is expected to switch the shared time settings to history mode,
                       // ending at the second argument of the signal.
                       EXPECT_EQ(table_data_global.timeInfo.running_mode, HISTORY_MODE);
                       EXPECT_EQ(table_data_global.timeInfo.endtime, 1'650'000'123);
                   }},
        WiringCase{"TagChangeMakesTheTimerReReadTags", [](auto&, auto&) { row(2).DBID = 7; },
                   [](TestTab& t) { emit t.table_widget->tagChangedSignal(); },
                   [](TestTab& t) {
                       // Row 2 was given id 7; comparing the whole vector makes both the ids and
                       // their order, 7 then 42, part of the check.
                       EXPECT_EQ(t.disp_data_timer->address, (std::vector<qint64>{7, kTag}));
                   }},
        WiringCase{"SaveAsksForAFileName",
                   [](auto&, auto&) { ui_seam::Script::current()->answerFileName(QString()); },
                   [](TestTab& t) { emit t.graph_widget->save_screenshot_signal(); },
                   [](TestTab&) { EXPECT_EQ(ui_seam::Script::current()->pendingAnswers(), 0); }},
        WiringCase{"ClearEmptiesThePlot",
                   [](auto&, TestTab& t) {
                       // Curve 0 is filled first, so the clear has ten points to remove.
                       publishTenSeconds();
                       emit t.disp_data_timer->graph_data_ready_signal();
                       ASSERT_EQ(curvePoints(t, 0), 10);
                   },
                   [](TestTab& t) { emit t.table_widget->clearPlotSignal(); },
                   [](TestTab& t) { EXPECT_EQ(curvePoints(t, 0), 0); }},
        WiringCase{"LoadAsksForAFile",
                   [](auto&, auto&) { ui_seam::Script::current()->answerFileName(QString()); },
                   [](TestTab& t) { emit t.graph_widget->load_setting_signal(); },
                   [](TestTab&) { EXPECT_EQ(ui_seam::Script::current()->pendingAnswers(), 0); }}),
    [](const ::testing::TestParamInfo<WiringCase>& info) { return std::string(info.param.name); });

TEST_F(ViewerTab, LayoutHoldsPlotAndTableInASplitterAndTheTimeBarBelow)
{
    // Plot and table share a parent, which must be a splitter; the time bar sits in a group box.
    EXPECT_EQ(tab->graph_widget->parentWidget(), tab->table_widget->parentWidget());
    EXPECT_TRUE(qobject_cast<QSplitter*>(tab->graph_widget->parentWidget()));
    EXPECT_TRUE(qobject_cast<QGroupBox*>(tab->spanControl->parentWidget()));
    EXPECT_TRUE(tab->acceptDrops());
    // The timer has no Qt parent, so Qt's parent-child deletion does not destroy it with the tab.
    EXPECT_EQ(tab->disp_data_timer->parent(), nullptr);
}

TEST_F(ViewerTab, FirstWindowIsThePeriodTheSelectorShows)
{
    // The selector starts on 30min, which is 1800 seconds, and the refresh rate is the one
    // `get_fresh_rate` gives for that span.
    EXPECT_EQ(tab->spanControl->periodSelector()->combo()->currentText(), "30min");
    EXPECT_EQ(table_data_global.timeInfo.duration_sec, 1800);
    EXPECT_EQ(table_data_global.timeInfo.fresh_rate, PeriodSelector::get_fresh_rate(1800));

    LogCapture log;  // no server here: the timer says so and takes the local clock
    emit tab->table_widget->tagChangedSignal();
    EXPECT_EQ(tab->disp_data_timer->fresh_rate, 1);
    // Whatever clock the timer uses, its window must be exactly the 1800-second period.
    const auto [start, end] = tab->disp_data_timer->_get_time_range();
    EXPECT_EQ(end - start, 1800);
}

TEST_F(ViewerTab, SaveDialogWritesTheChosenFileAndLoadDialogRestoresIt)
{
    // Non-ASCII text checks that the description survives the round trip through the file
    // unchanged.
    row(0).Description = QString::fromUtf8("进口流量");
    row(0).UpperLimit = 250.0;
    row(0).LineStyle = Qt::DashDotLine;
    // The file is written under exactly this name, without a `.png` suffix added.
    const QString path = dir.filePath("view");  // no extension added
    // The proposed file name is built from `endtime` in local time, as `fig_` followed by year,
    // month, day, hour, minute and second joined by underscores.
    table_data_global.timeInfo.endtime =
        QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime).toSecsSinceEpoch();
    {
        // This scope ends the first script before the load part creates its own.
        ui_seam::Script script;
        script.answerFileName(path);
        tab->open_save_dialog();
        ASSERT_EQ(script.fileDialogs().size(), 1u);
        EXPECT_EQ(script.fileDialogs()[0].caption, "Save File");
        EXPECT_EQ(script.fileDialogs()[0].proposedPath, "fig_2024_03_05_14_07_09.png");
        EXPECT_EQ(script.fileDialogs()[0].filter, "PNG files (*.png);;All files (*.*)");
    }
    ASSERT_TRUE(QFile::exists(path));
    const QImage image(path, "PNG");
    // The saved picture has the size of a grab of the whole tab.
    EXPECT_EQ(image.size(), tab->grab().size());

    // Rows are reset, so the checks below can only pass if the load restores them.
    for (TableDatum& r : table_data_global.tableData)
        r = TableDatum();
    ui_seam::Script script;
    script.answerFileName(path);
    tab->load_file();
    ASSERT_EQ(script.fileDialogs().size(), 1u);
    EXPECT_EQ(script.fileDialogs()[0].caption, "Open File");
    EXPECT_EQ(script.fileDialogs()[0].proposedPath, "");
    EXPECT_EQ(script.fileDialogs()[0].filter, "PNG files (*.png);;All files (*.*)");
    // A successful load shows no message box.
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_EQ(row(0).DBID, kTag);
    EXPECT_EQ(row(0).Description, QString::fromUtf8("进口流量"));
    EXPECT_EQ(row(0).UpperLimit, 250.0);
    EXPECT_EQ(row(0).LineStyle, Qt::DashDotLine);
    // The table shows the restored rows and the timer re-read the tags.
    EXPECT_EQ(cell(*tab, 0, "TagName"), "FT101");
    // After the load, the timer's tag list holds only the restored tag 42.
    EXPECT_EQ(tab->disp_data_timer->address, (std::vector<qint64>{kTag}));
}

TEST_F(ViewerTab, FailedSaveIsAnUnexpectedErrorAndTheTabStaysUsable)
{
    LogCapture log;
    const apptest::InstalledErrorHook hook;
    ui_seam::Script script;
    // The first answer points into a folder that does not exist, so writing fails; the second is
    // kept for the save at the end.
    script.answerFileName(dir.filePath("no/such/folder/shot.png"));
    script.answerFileName(dir.filePath("shot.png"));
    emit tab->graph_widget->save_screenshot_signal();
    // The error box is checked only after `showWaitingErrorBoxes` has run.
    apptest::showWaitingErrorBoxes();
    EXPECT_EQ(log.count("Unhandled exception"), 1);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].title, "Unexpected Error");
    // The box text must name the failing function and the `PngFileError` raised by it.
    EXPECT_TRUE(script.boxes()[0].text.contains("in pngtext::write_png_file("))
        << script.boxes()[0].text.toStdString();
    EXPECT_TRUE(script.boxes()[0].text.contains("\npngtext::PngFileError: cannot create"))
        << script.boxes()[0].text.toStdString();

    // This save uses the second queued answer and must succeed, showing the tab still works after
    // the exception.
    emit tab->graph_widget->save_screenshot_signal();
    EXPECT_TRUE(QFile::exists(dir.filePath("shot.png")));
}

TEST_F(ViewerTab, CancelledDialogsWriteAndChangeNothing)
{
    ui_seam::Script script;
    // Two empty answers cancel the save dialog and then the load dialog.
    script.answerFileName(QString());
    script.answerFileName(QString());
    tab->open_save_dialog();
    tab->load_file();
    // Cancelling leaves the directory empty, row 0 unchanged and no box shown.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(row(0).DBID, kTag);
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(ViewerTab, FailedLoadShowsOneBoxAndLeavesTheTableAlone)
{
    // A plain picture without the entries.
    const QString picture = dir.filePath("photo.png");
    // A picture saved directly by Qt has none of the program's text entries, so the load fails on
    // the first missing one, DBID.
    ASSERT_TRUE(tab->grab().save(picture, "PNG"));

    ui_seam::Script script;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The callback reads the box's title, text and icon and closes it by returning Ok.
    script.answerDialog([&](QDialog& d) {
        auto& box = dynamic_cast<QMessageBox&>(d);
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        return int(QMessageBox::Ok);
    });
    tab->load_screenshot(picture);
    EXPECT_EQ(title, "Fail to load file");
    EXPECT_EQ(icon, QMessageBox::Information);
    // The exact text is checked, including the newline and the error type with its message.
    EXPECT_EQ(text, "Fail to load file: \n e = MissingEntryError: no entry 'DBID'");
    EXPECT_EQ(row(0).DBID, kTag);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

namespace {

// Every cell of the tag table as shown.
std::vector<QString> tableTexts(const ViewerTabWidget& tab)
{
    std::vector<QString> texts;
    // Row by row, left to right; missing items count as empty strings, so the vectors can be
    // compared.
    for (int r = 0; r < tab.table_widget->rowCount(); ++r)
        for (int c = 0; c < tab.table_widget->columnCount(); ++c) {
            const QTableWidgetItem* item = tab.table_widget->item(r, c);
            texts.push_back(item ? item->text() : QString());
        }
    return texts;
}

// A screenshot file that cannot be loaded, made from a good one saved by the program.
struct UnloadableFile {
    std::string name;
    // Turns the bytes of a good saved file into the bytes of a damaged one.
    std::function<QByteArray(const QByteArray& saved)> make;
};
void PrintTo(const UnloadableFile& f, std::ostream* os)
{
    *os << f.name;
}

// The saved file with one entry's text replaced (null: left out), written as the program would.
QByteArray withEntry(const QByteArray& saved, const QString& key, const QString& text)
{
    // Keeps every entry except `key`, which is replaced by `text`, or dropped when `text` is null;
    // `QString()` is null while `QString("")` is not.
    std::vector<pngtext::TextEntry> entries;
    for (const auto& e : pngtext::decode_png_text(saved))
        if (e.key != key)
            entries.push_back(e);
        else if (!text.isNull())
            entries.push_back({key, text});
    // The entries are written onto a fresh 4x3 image, so only the text entries of the original
    // survive.
    return pngtext::encode_png(QImage(4, 3, QImage::Format_ARGB32), entries);
}

std::vector<UnloadableFile> unloadableFiles()
{
    std::vector<UnloadableFile> files;
    // Starts from the shared crafted files, then adds the cases specific to this tab.
    for (const apptest::CraftedFile& f : apptest::craftedFiles())
        files.push_back({f.name, f.make});
    files.push_back({"NoTagName", [](const QByteArray& saved) {
                         return withEntry(saved, "TagName", QString());
                     }});
    files.push_back({"SeventeenLineWidths", [](const QByteArray& saved) {
                         // "|3" repeated 17 times, with the leading "|" cut off, gives "3|3|…|3"
                         // with 17 values.
                         return withEntry(saved, "LineWidth", QString("|3").repeated(17).mid(1));
                     }});
    files.push_back({"LineStyleDash", [](const QByteArray& saved) {
                         // Sixteen fields, the first being the word "Dash" instead of a number.
                         return withEntry(saved, "LineStyle", "Dash" + QString("|1").repeated(15));
                     }});
    return files;
}

}  // namespace

class ViewerTabUnloadable : public ViewerTab,
                            public ::testing::WithParamInterface<UnloadableFile> {};

TEST_P(ViewerTabUnloadable, OneBoxAndNoRowOrCellChanges)
{
    // The file holds other tags than the table shows.
    for (int i = 0; i < MAXLINE; ++i) {
        row(i).DBID = 500 + i;
        row(i).TagName = QStringLiteral("OTHER%1").arg(i);
        row(i).UpperLimit = 900.0 + i;
    }
    const QString saved = dir.filePath("saved.png");
    tab->take_screenshot(saved);
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    // The damaged copy is built from the bytes the program itself wrote.
    const QByteArray damaged = GetParam().make(savedFile.readAll());
    const QString path = dir.filePath("damaged.png");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(damaged), damaged.size());
    out.close();

    // The table is reset to a single tag, 42, with a current value. The table and timer are then
    // refreshed, so the snapshots below capture the state before the load.
    for (TableDatum& r : table_data_global.tableData)
        r = TableDatum();
    row(0).DBID = kTag;
    row(0).TagName = "FT101";
    row(0).Current = 3.5;
    tab->table_widget->update_table();
    emit tab->table_widget->tagChangedSignal();
    const std::vector<TableDatum> rowsBefore = table_data_global.tableData;
    const std::vector<QString> cellsBefore = tableTexts(*tab);
    const std::vector<qint64> tagsBefore = tab->disp_data_timer->address;

    ui_seam::Script script;
    QStringList texts;
    script.answerDialog([&](QDialog& d) {
        texts << dynamic_cast<QMessageBox&>(d).text();
        return int(QMessageBox::Ok);
    });
    tab->load_screenshot(path);

    // Exactly one box is expected, whatever the damage, and it carries the common error prefix.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Fail to load file: \n e = ")) << texts[0].toStdString();
    EXPECT_EQ(script.pendingAnswers(), 0);
    // Rows, shown cells and the timer's tags must all match their snapshots, so a failed load must
    // not apply part of the file.
    apptest::expectSameRows(table_data_global.tableData, rowsBefore);
    EXPECT_EQ(tableTexts(*tab), cellsBefore);
    EXPECT_EQ(tab->disp_data_timer->address, tagsBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerTabUnloadable, ::testing::ValuesIn(unloadableFiles()),
                         [](const auto& info) { return info.param.name; });

TEST_F(ViewerTab, AFileSavedByTheProgramRestoresEverySharedRow)
{
    for (int i = 0; i < MAXLINE; ++i) {
        TableDatum& r = row(i);
        // Each field differs from row to row; for example row 7 gets id 307, colour "#0007ff" (the
        // number is zero-padded to two digits), width 2, and Show false.
        r.DBID = 300 + i;
        r.TagName = QStringLiteral("T%1").arg(i);
        r.Description = i == 1 ? QString::fromUtf8("出口温度") : QStringLiteral("d%1").arg(i);
        r.UpperLimit = 0.1 * i;
        r.LowerLimit = -1.5 * i;
        r.Color = QStringLiteral("#00%1ff").arg(i, 2, 10, QLatin1Char('0'));
        // Line styles cycle through `LINE_STYLES`, so every style is saved at least once if there
        // are as many rows as styles.
        r.LineStyle = LINE_STYLES[std::size_t(i) % LINE_STYLES.size()];
        r.LineWidth = 1 + i % 3;
        r.Show = i % 2 == 0;
    }
    std::vector<TableDatum> expected = table_data_global.tableData;
    const QString path = dir.filePath("all.png");
    tab->take_screenshot(path);
    // Rows are reset and given a current value of 1.0 before the load.
    for (TableDatum& r : table_data_global.tableData) {
        r = TableDatum();
        r.Current = 1.0;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i].Show = true;  // not in the file: the rows keep their own

    ui_seam::Script script;
    tab->load_screenshot(path);
    EXPECT_TRUE(script.boxes().empty());
    apptest::expectSameRows(table_data_global.tableData, expected);
    // The last row's tag name appears in the table after the load.
    EXPECT_EQ(cell(*tab, 15, "TagName"), "T15");
}

namespace {

QMimeData* urlData(const QList<QUrl>& urls)
{
    // The caller owns the returned object; the tests hold it in a `unique_ptr`.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

}  // namespace

TEST_F(ViewerTab, DragIsAcceptedOnlyWithUrls)
{
    // Any URL is accepted on drag enter, even one for a `.txt` file; the suffix is not looked at
    // here.
    std::unique_ptr<QMimeData> withUrl(urlData({QUrl::fromLocalFile("/tmp/a.txt")}));
    QDragEnterEvent accepted(QPoint(5, 5), Qt::CopyAction, withUrl.get(), Qt::LeftButton,
                             Qt::NoModifier);
    tab->dragEnterEvent(&accepted);
    EXPECT_TRUE(accepted.isAccepted());

    QMimeData textOnly;
    // Plain text without URLs must be refused.
    textOnly.setText("FT101");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &textOnly, Qt::LeftButton,
                            Qt::NoModifier);
    tab->dragEnterEvent(&refused);
    EXPECT_FALSE(refused.isAccepted());
}

// What a drop of these URLs leaves in row 0's tag id, and whether any box came up.
struct DropCase {
    const char* name;
    std::function<QList<QUrl>(const QString& saved, const QString& dir)> urls;
    // 501 means the saved file was loaded; 42 means the drop was ignored.
    int expectedId;
};
void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewerTabDrop : public ViewerTab, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ViewerTabDrop, LoadsOnlyAFirstLocalPngFile)
{
    const DropCase& c = GetParam();
    // The file is saved with id 501; row 0 is then put back to 42, so the id left after the drop
    // tells whether a load happened.
    row(0).DBID = 501;
    const QString saved = saveAndForget("SHOT.PNG");
    row(0).DBID = kTag;

    std::unique_ptr<QMimeData> data(urlData(c.urls(saved, dir.path())));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    ui_seam::Script script;
    tab->dropEvent(&drop);
    EXPECT_EQ(row(0).DBID, c.expectedId);
    // No drop case may show a box, including those that are ignored.
    EXPECT_TRUE(script.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, ViewerTabDrop,
    ::testing::Values(DropCase{"UpperCaseSuffixKeepsItsPath",
                               [](const QString& saved, const QString&) {
                                   // An upper-case `.PNG` suffix must still count as a PNG, and
                                   // the path keeps its case.
                                   return QList<QUrl>{QUrl::fromLocalFile(saved)};
                               },
                               501},
                      DropCase{"OnlyTheFirstOfSeveral",
                               [](const QString& saved, const QString& d) {
                                   // The second URL names a file that was never written; only the
                                   // first is loaded, so no box appears.
                                   return QList<QUrl>{QUrl::fromLocalFile(saved),
                                                      QUrl::fromLocalFile(d + "/missing.png")};
                               },
                               501},
                      DropCase{"JpegIsIgnored",
                               [](const QString&, const QString& d) {
                                   // A `.jpg` URL is ignored; the file was never written, so the
                                   // test passes only if row 0 keeps 42 and no box appears.
                                   return QList<QUrl>{QUrl::fromLocalFile(d + "/photo.jpg")};
                               },
                               kTag},
                      DropCase{"RemoteUrlIsIgnored",
                               [](const QString&, const QString&) {
                                   // A non-local URL is ignored even with a `.png` suffix.
                                   return QList<QUrl>{QUrl("https://example.org/a.png")};
                               },
                               kTag},
                      DropCase{"NoUrls",
                               [](const QString&, const QString&) { return QList<QUrl>{}; }, kTag}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });
