// The plot's context menu, its themes and the screen CSV file, offscreen, on a fake clock, in
// Tokyo time. Menus and file dialogs are answered by ui_seam::Script.

#include "plot_test_support.h"

#include "log_capture.h"
#include "plot/cursor_line.h"
#include "plot/graph_widget.h"
#include "plot/plot_clock.h"
#include "plot/plot_theme.h"
#include "plot/trend_curve.h"
#include "shims/slot_guard.h"
#include "shims/throw_trace.h"
#include "shims/ui_seam.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace plottest;

namespace {

// Answers the next menu with the entry `text`, looked for in its submenus too.
void chooseEntry(ui_seam::Script& script, const QString& text)
{
    // The answer callback is handed the menu as shown and returns the action to trigger. A nullptr
    // result picks nothing, which the tests use as a dismissed menu.
    script.answerMenu([text](QMenu& menu) -> QAction* {
        // std::function gives the lambda a name it can call recursively. It is captured by
        // reference and lives only while this answer runs.
        std::function<QAction*(QMenu&)> find = [&](QMenu& m) -> QAction* {
            for (QAction* action : m.actions()) {
                // A submenu is searched depth-first before the entry's own text is compared, so
                // entries inside Theme, such as Light Mode, are found as well.
                if (action->menu())
                    if (QAction* inner = find(*action->menu()))
                        return inner;
                if (action->text() == text)
                    return action;
            }
            // No match in this menu or any submenu below it.
            return nullptr;
        };
        return find(menu);
    });
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A failed open is recorded as a non-fatal failure that names the path. readAll then returns
    // an empty array, so the content check that follows also fails instead of the test stopping
    // here.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class PlotMenuTest : public PlotFixture {
protected:
    // The colour of the plot's background, read from its rendered image.
    QColor backgroundColour() const
    {
        // Renders the plot at 800 x 400 and reads a pixel two pixels in from the top-left corner,
        // where the background is expected to show.
        return plot->toPixmap(800, 400).toImage().pixelColor(2, 2);
    }
};

}  // namespace

TEST_F(PlotMenuTest, EntriesInOrder)
{
    ui_seam::Script script;
    // Returning no action dismisses the menu, so only the entries it offered are recorded.
    script.answerMenu([](QMenu&) { return nullptr; });
    plot->show_context_menu(QPoint(100, 100));
    // The recorded entries are top-level only and contain no separators. Light Mode and Dark Mode
    // sit in the Theme submenu and do not appear here.
    EXPECT_EQ(script.menuEntriesSeen(),
              (std::vector<QString>{"Zoom In", "Zoom Out", "Export Screen Data to CSV",
                                    "Add Screen Visible Tags To Exportor",
                                    "Save Setting and Screenshot", "Load Setting", "Theme"}));

    QStringList layout;
    for (QAction* action : plot->context_menu->actions()) {
        // Separators are written as "-" so the comparison below fixes where each one sits. Every
        // action, separators included, must be enabled.
        layout << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(layout, QStringList({"Zoom In", "Zoom Out", "-", "Export Screen Data to CSV", "-",
                                   "Add Screen Visible Tags To Exportor", "-",
                                   "Save Setting and Screenshot", "Load Setting", "-", "Theme"}));
    // Theme is expected as the last top-level action. Its submenu must hold exactly the two theme
    // actions, light first.
    QMenu* theme = plot->context_menu->actions().last()->menu();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->actions(), (QList<QAction*>{plot->light_action, plot->dark_action}));
    EXPECT_TRUE(plot->light_action->isCheckable());
    EXPECT_TRUE(plot->dark_action->isCheckable());
}

TEST_F(PlotMenuTest, EachEntryEmitsItsRequestAndADismissedMenuNothing)
{
    QSignalSpy zoom(plot.get(), &GraphWidget::zoom_in_signal);
    QSignalSpy exportor(plot.get(), &GraphWidget::add_to_exportor_signal);
    QSignalSpy screenshot(plot.get(), &GraphWidget::save_screenshot_signal);
    QSignalSpy load(plot.get(), &GraphWidget::load_setting_signal);
    // A snapshot of the four request counters, in the order zoom, exportor, screenshot, load.
    const auto counts = [&] {
        return std::vector<int>{zoom.count(), exportor.count(), screenshot.count(), load.count()};
    };

    ui_seam::Script script;
    script.answerMenu([](QMenu&) { return nullptr; });
    plot->show_context_menu(QPoint(10, 10));
    // A dismissed menu must fire none of the requests.
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0}));

    // The expected vectors are cumulative: each choice adds one to its own counter only.
    chooseEntry(script, "Add Screen Visible Tags To Exportor");
    plot->show_context_menu(QPoint(10, 10));
    EXPECT_EQ(counts(), (std::vector<int>{0, 1, 0, 0}));
    chooseEntry(script, "Save Setting and Screenshot");
    plot->show_context_menu(QPoint(10, 10));
    EXPECT_EQ(counts(), (std::vector<int>{0, 1, 1, 0}));
    chooseEntry(script, "Load Setting");
    plot->show_context_menu(QPoint(10, 10));
    EXPECT_EQ(counts(), (std::vector<int>{0, 1, 1, 1}));
    // Light Mode is reached through the submenu search in chooseEntry.
    chooseEntry(script, "Light Mode");
    plot->show_context_menu(QPoint(10, 10));
    EXPECT_EQ(counts(), (std::vector<int>{0, 1, 1, 1})) << "a theme entry requests nothing";
    EXPECT_TRUE(script.boxes().empty());
    // Each show_context_menu call used exactly one queued answer, so none are left.
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(PlotMenuTest, ZoomHandsOverTheTruncatedCursorPlusOne)
{
    QSignalSpy zoom(plot.get(), &GraphWidget::zoom_in_signal);
    ui_seam::Script script;
    const qint64 T = FAKE_NOW - 100;

    // At T + 0.7 the cursor truncates to T, and adding one sends T + 1.
    plot->v_line->setValue(T + 0.7);
    chooseEntry(script, "Zoom In");
    plot->show_context_menu(QPoint(10, 10));
    chooseEntry(script, "Zoom Out");
    plot->show_context_menu(QPoint(10, 10));
    // Exactly on T the result is still T + 1, because one is added after truncation rather than by
    // rounding up.
    plot->v_line->setValue(double(T));
    chooseEntry(script, "Zoom In");
    plot->show_context_menu(QPoint(10, 10));

    ASSERT_EQ(zoom.count(), 3);
    const std::vector<std::pair<int, qint64>> expected{{1, T + 1}, {-1, T + 1}, {1, T + 1}};
    for (int i = 0; i < 3; ++i) {
        // The first signal argument is the direction (1 for in, -1 for out). The second is the
        // zoom time.
        EXPECT_EQ(zoom.at(i).at(0).toInt(), expected[i].first);
        EXPECT_EQ(zoom.at(i).at(1).value<qint64>(), expected[i].second);
    }
}

TEST_F(PlotMenuTest, ARightClickOpensTheMenu)
{
    QSignalSpy load(plot.get(), &GraphWidget::load_setting_signal);
    ui_seam::Script script;
    chooseEntry(script, "Load Setting");
    // A right-click delivered as a QContextMenuEvent must open the same menu and use the scripted
    // answer.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 100));
    QApplication::sendEvent(plot.get(), &event);
    EXPECT_EQ(load.count(), 1);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(PlotMenuTest, ConstructionPutsInTheLightTheme)
{
    // The old plot is destroyed first so that only the new widget's construction can reset the
    // application style sheet.
    plot.reset();
    // A non-empty sheet is set beforehand, so an empty sheet afterwards shows that construction
    // applied the light theme.
    qApp->setStyleSheet("QWidget { color: red; }");
    plot = std::make_unique<GraphWidget>();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(plot->light_action->isChecked());
    EXPECT_FALSE(plot->dark_action->isChecked());
    EXPECT_EQ(plot->label->styleSheet(), date_label_style_sheet("black"));
}

TEST_F(PlotMenuTest, DarkThenLightRestylesTheApplicationPlotAndAxes)
{
    setTag(0, 7);
    table_data_global.tableData[0].Color = "#2ca02c";
    publish(stamps(T0, 100), {{7, constant(100, 50)}});
    plot->on_graph_data_ready();
    // Selecting row 0 creates its y-scale text items, which the theme check then reads. The
    // curve's pen is captured before any theme change.
    plot->on_selected_row_changed(0);
    const QPen curvePen = plot->pdi_list[0]->pen();

    // Dark is recognised by a non-empty application sheet. Each axis on all four sides gets 1 px
    // solid base and tick pens in the theme colour, and its grid uses that colour at alpha 77.
    const auto expectTheme = [&](const char* colour, const char* background, bool dark) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(qApp->styleSheet().isEmpty(), !dark);
        EXPECT_EQ(plot->label->styleSheet(), date_label_style_sheet(colour));
        EXPECT_EQ(backgroundColour(), QColor(background));
        for (QCPAxis::AxisType type :
             {QCPAxis::atLeft, QCPAxis::atBottom, QCPAxis::atRight, QCPAxis::atTop}) {
            for (QCPAxis* axis : plot->axisRect()->axes(type)) {
                EXPECT_EQ(axis->basePen(), QPen(QColor(colour), 1, Qt::SolidLine));
                EXPECT_EQ(axis->tickPen(), QPen(QColor(colour), 1, Qt::SolidLine));
                EXPECT_EQ(axis->tickLabelColor(), QColor(colour));
                QColor grid(colour);
                grid.setAlpha(77);
                EXPECT_EQ(axis->grid()->pen().color(), grid) << "the grid follows the theme";
            }
        }
        EXPECT_EQ(plot->light_action->isChecked(), !dark);
        EXPECT_EQ(plot->dark_action->isChecked(), dark);
        EXPECT_EQ(plot->pdi_list[0]->pen(), curvePen) << "curves keep their pens";
        EXPECT_EQ(plot->y_axis_text_items[0]->color(), QColor("#2ca02c"))
            << "the y-scale labels keep the row's colour";
    };

    ui_seam::Script script;
    chooseEntry(script, "Dark Mode");
    plot->show_context_menu(QPoint(10, 10));
    expectTheme("white", "#19232d", true);
    EXPECT_EQ(qApp->styleSheet(), dark_style_sheet());

    // Choosing Dark Mode again keeps the dark state and leaves the two checks exclusive.
    chooseEntry(script, "Dark Mode");
    plot->show_context_menu(QPoint(10, 10));
    expectTheme("white", "#19232d", true);

    chooseEntry(script, "Light Mode");
    plot->show_context_menu(QPoint(10, 10));
    expectTheme("black", "#eaeaea", false);
}

// ---- Screen CSV file ------------------------------------------------------------------------

TEST_F(PlotMenuTest, ExportWithoutDataOrTagsAsksNothing)
{
    ui_seam::Script script;  // no file name queued: a dialog would be an error box
    // The export is tried three times: with no tag, with a tag but no published data, and with
    // data whose row was then untagged by DBID -1. None may open a dialog.
    chooseEntry(script, "Export Screen Data to CSV");
    plot->show_context_menu(QPoint(10, 10));
    setTag(0, 7);
    chooseEntry(script, "Export Screen Data to CSV");
    plot->show_context_menu(QPoint(10, 10));
    publish(stamps(T0, 3), {{7, constant(3, 1)}});
    table_data_global.tableData[0].DBID = -1;
    chooseEntry(script, "Export Screen Data to CSV");
    plot->show_context_menu(QPoint(10, 10));
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(PlotMenuTest, ExportWritesTheChosenFileAndACancelWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("screen.csv");
    setTag(0, 7);
    table_data_global.tableData[0].TagName = "Flow";
    setTag(1, 8);
    table_data_global.tableData[1].TagName = "Level";
    // The hidden Level row is still written as a column in the file below.
    table_data_global.tableData[1].Show = false;
    // Each tag has one missing sample: Flow's second and Level's first.
    publish(stamps(T0, 2), {{7, {1.5f, std::nanf("")}}, {8, {std::nanf(""), 0.1f}}});
    plot->on_graph_data_ready();

    ui_seam::Script script;
    chooseEntry(script, "Export Screen Data to CSV");
    // An empty file name stands for a cancelled dialog, and nothing is written.
    script.answerFileName(QString());
    plot->show_context_menu(QPoint(10, 10));
    EXPECT_FALSE(QFile::exists(path));

    chooseEntry(script, "Export Screen Data to CSV");
    script.answerFileName(path);
    plot->show_context_menu(QPoint(10, 10));
    // Proposed from the fake clock's now, 2023-11-15 07:46:40 in Tokyo.
    ASSERT_EQ(script.fileDialogs().size(), 2u);
    // Two dialogs were recorded, one per export attempt. Index 1 is the one that was accepted.
    EXPECT_EQ(script.fileDialogs()[1].caption, "Save Screen Data to CSV");
    EXPECT_EQ(script.fileDialogs()[1].proposedPath, "screen_export_2023_11_15_07_46_40.csv");
    EXPECT_EQ(script.fileDialogs()[1].filter, "CSV file (*.csv);;All files (*)");
    // Lines end in CRLF. Flow's missing sample is written as the previous 1.5, and Level's missing
    // first sample as 0.0.
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBFTimestamp,Flow,Level\r\n"
                                        "2023-11-15 07:13:20,1.5,0.0\r\n"
                                        "2023-11-15 07:13:21,1.5,0.1\r\n"));
    EXPECT_TRUE(script.boxes().empty());
    // The gap stays NaN in the shared data, so filling happens only in the written file.
    EXPECT_TRUE(std::isnan(graph_data_global.data_array.at(1, 0)));
}

TEST_F(PlotMenuTest, AFailedExportReachesTheErrorSinkAndThePlotGoesOn)
{
    QTemporaryDir dir;
    // The folder does not exist, so creating the file fails.
    const QString badPath = dir.filePath("no/such/folder/screen.csv");
    setTag(0, 7);
    publish(stamps(T0, 2), {{7, constant(2, 1)}});
    struct Report {
        QStringList frames;
        std::string message;
    };
    std::vector<Report> reported;
    // set_error_sink returns the sink it replaces, and that sink is put back right after the emit.
    // This sink records only runtime_error, together with the frames throw_trace kept for that
    // exception.
    const auto previous = slot_guard::set_error_sink([&](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error& e) {
            reported.push_back({throw_trace::frames_of(error), e.what()});
        }
    });
    ui_seam::Script script;
    chooseEntry(script, "Export Screen Data to CSV");
    script.answerFileName(badPath);
    // The menu is opened through the widget's own customContextMenuRequested signal. That sends
    // the export's exception down the slot path guarded by slot_guard.
    emit plot->customContextMenuRequested(QPoint(10, 10));
    slot_guard::set_error_sink(previous);

    ASSERT_EQ(reported.size(), 1u);
    // The recorded frames must name export_data, where the exception was thrown.
    EXPECT_TRUE(reported[0].frames.join('\n').contains("GraphWidget::export_data()"))
        << reported[0].frames.join('\n').toStdString();
    EXPECT_NE(reported[0].message.find("cannot create screen CSV file " + badPath.toStdString()),
              std::string::npos)
        << reported[0].message;
    EXPECT_TRUE(script.boxes().empty()) << "the sink decides how the error is shown";

    // Without a sink (before the program installs its hook) the error is logged with its trace.
    LogCapture log;
    chooseEntry(script, "Export Screen Data to CSV");
    script.answerFileName(badPath);
    emit plot->customContextMenuRequested(QPoint(10, 10));
    // Each log line is expected exactly once: one for the message and one for the frame.
    EXPECT_EQ(log.count("Error in a slot or event handler: cannot create screen CSV file"), 1);
    EXPECT_EQ(log.count("in GraphWidget::export_data()"), 1);

    QSignalSpy load(plot.get(), &GraphWidget::load_setting_signal);
    // After two failed exports the widget must still answer its menu.
    chooseEntry(script, "Load Setting");
    emit plot->customContextMenuRequested(QPoint(10, 10));
    EXPECT_EQ(load.count(), 1);
}
