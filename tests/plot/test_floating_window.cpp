// The floating value window offscreen: alone inside a parent widget, and inside the plot that
// feeds it. Its own context menu is answered through its run_context_menu seam.

#include "plot_test_support.h"

#include "plot/cursor_line.h"
#include "plot/floating_data_window.h"
#include "plot/floating_lines.h"
#include "plot/graph_widget.h"
#include "plot/plot_clock.h"
#include "plot/value_line_label.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace plottest;

namespace {

QString line(const QString& name, const QString& value, const char* colour = "#1f77b4")
{
    return floating_pad::rich_text({QColor(colour), name, value, false});
}

// Each test gets an 800x600 parent that owns the window, and table rows that start empty. Most
// tests send Qt events straight to the window with QApplication::sendEvent, so the parent never
// has to be shown.
class FloatingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table data is global, so clearing it first keeps rows that an earlier test tagged
        // from appearing as lines here.
        reset_shared_state_for_tests();
        parent = std::make_unique<QWidget>();
        parent->resize(800, 600);
        // The parent owns the window, so parent.reset() in TearDown deletes it. The raw `window`
        // pointer is only valid between SetUp and TearDown.
        window = new FloatingDataWindow(QStringLiteral("Cursor Value"), QStringLiteral("cursor"),
                                        parent.get());
    }
    void TearDown() override
    {
        // The parent, and the window with it, is destroyed before the shared state is cleared for
        // the next test.
        parent.reset();
        reset_shared_state_for_tests();
    }

    // Makes row `row` a tagged line. The colour cycles through LINE_COLORS by row index, so row 2
    // gets the colour the expectations below write as "#2ca02c" and row 3 gets "#d62728".
    void showRow(int row, int dbid, const char* name, const char* description = "")
    {
        TableDatum& r = table_data_global.tableData[row];
        r.DBID = dbid;
        r.TagName = QString::fromUtf8(name);
        r.Description = QString::fromUtf8(description);
        r.Color = LINE_COLORS[row % LINE_COLORS.size()];
    }
    // This is the rich text of the row's label, not plain text, so compare it against line(...).
    QString text(int row) const { return window->value_labels[row]->text(); }
    // This checks isHidden rather than isVisible. With the parent unshown, isVisible would be
    // false even for labels the window has shown.
    bool shown(int row) const { return !window->value_labels[row]->isHidden(); }

    // Opens the window's menu and picks `entry` (empty: dismiss); records what it offered.
    void menu(const QString& entry)
    {
        // This replaces the modal menu. It records every entry in order, writing "-" for a
        // separator and adding " [x]" to a checked entry, and returns the action whose text equals
        // `entry`. An empty or unknown entry finds no match and returns nullptr, which the window
        // treats as a dismissed menu.
        window->run_context_menu = [this, entry](QMenu& m, const QPoint&) -> QAction* {
            offered.clear();
            QAction* chosen = nullptr;
            for (QAction* action : m.actions()) {
                if (action->isSeparator()) {
                    offered << QStringLiteral("-");
                    continue;
                }
                offered << action->text() + (action->isChecked() ? QStringLiteral(" [x]") : "");
                if (action->text() == entry)
                    chosen = action;
            }
            return chosen;
        };
        // sendEvent is synchronous, so `offered` is filled and the chosen action has taken effect
        // by the time menu() returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(105, 105));
        QApplication::sendEvent(window, &event);
    }
    bool wheel(int delta)
    {
        // Only a vertical angle delta is sent; 120 is one standard notch. The return value tells
        // whether the window accepted the event.
        QWheelEvent event(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &event);
        return event.isAccepted();
    }
    void mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button)
    {
        // A release reports no held buttons, as a real one does; presses and moves report the
        // button as held, so a move with the left button counts as a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, pos, button, held, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }

    std::unique_ptr<QWidget> parent;
    FloatingDataWindow* window = nullptr;
    // These are the entries of the most recent menu() call.
    QStringList offered;
};

}  // namespace

TEST_F(FloatingWindowTest, Construction)
{
    EXPECT_EQ(window->parentWidget(), parent.get());
    // The window must stay a child drawn inside the plot, not a separate top-level window.
    EXPECT_FALSE(window->isWindow()) << "a child drawn inside its parent";
    EXPECT_EQ(window->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window->font_size(), 12);
    EXPECT_EQ(window->mode(), "cursor");
    EXPECT_EQ(window->highlight_row, -1);
    EXPECT_EQ(window->styleSheet(), floating_pad::overlay_style_sheet(12));
    EXPECT_EQ(window->title_label->text(), "Cursor Value");
    EXPECT_EQ(window->title_label->objectName(), "TitleLabel");
    EXPECT_EQ(window->title_label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(window->layout()->spacing(), 4);
    // The title label takes layout index 0, so value label i sits at index i + 1.
    ASSERT_EQ(window->value_labels.size(), MAXLINE);
    for (int i = 0; i < MAXLINE; ++i) {
        EXPECT_FALSE(shown(i));
        EXPECT_EQ(window->layout()->indexOf(window->value_labels[i]), i + 1);
        EXPECT_EQ(window->value_labels[i]->textFormat(), Qt::RichText);
    }
    EXPECT_FALSE(window->dragging());

    // A window built without arguments falls back to the title "Data" and still starts in cursor
    // mode.
    const FloatingDataWindow plain;
    EXPECT_EQ(plain.title_label->text(), "Data");
    EXPECT_EQ(plain.mode(), "cursor");
}

TEST_F(FloatingWindowTest, LinesOfTheShownRowsWithTheCursorValues)
{
    // Rows 0, 2 and 3 are tagged and left shown. Row 5 is tagged but hidden, and row 6 is shown
    // but has no tag, so neither gets a line.
    showRow(0, 7, "FT101", "Feed flow");
    showRow(2, 9, "TT5");
    showRow(3, 10, "<i>odd</i>");
    showRow(5, 11, "Hidden");
    table_data_global.tableData[5].Show = false;
    table_data_global.tableData[6].Show = true;  // no tag

    // Values are indexed by row and printed with two decimals: 3.14159 becomes "3.14", 1234.5
    // becomes "1234.50" and -0.004 becomes "-0.00". The 0 at index 1 belongs to the untagged row 1
    // and is never shown.
    window->update_values({3.14159, 0, 1234.5, -0.004});
    EXPECT_TRUE(window->isVisibleTo(parent.get()));
    EXPECT_EQ(text(0), line("Feed flow", "3.14"));
    EXPECT_EQ(text(2), line("TT5", "1234.50", "#2ca02c"));
    EXPECT_EQ(text(3), line("<i>odd</i>", "-0.00", "#d62728"));
    // Tag names are HTML-escaped, so a name that looks like markup is shown as text inside the
    // rich-text label.
    EXPECT_TRUE(text(3).contains("&lt;i&gt;odd&lt;/i&gt;"));
    for (int i = 0; i < MAXLINE; ++i)
        EXPECT_EQ(shown(i), i == 0 || i == 2 || i == 3) << i;
    EXPECT_EQ(window->size(), window->layout()->sizeHint()) << "sized to its lines";

    // Rows with no entry in the list show "-". An empty list clears every value, and a NaN shows
    // as "-" too. A list longer than the row count is accepted.
    window->update_values({1.0});
    EXPECT_EQ(text(0), line("Feed flow", "1.00"));
    EXPECT_EQ(text(2), line("TT5", "-", "#2ca02c")) << "a short list leaves the rest at -";
    window->update_values();
    EXPECT_EQ(text(0), line("Feed flow", "-"));
    QVector<double> many(20, 2.0);
    many[2] = std::nan("");
    window->update_values(many);
    EXPECT_EQ(text(2), line("TT5", "-", "#2ca02c"));

    // Once no tagged row is shown, the window hides itself along with every label.
    for (int row : {0, 2, 3})
        table_data_global.tableData[row].Show = false;
    window->update_values({1.0});
    EXPECT_FALSE(window->isVisibleTo(parent.get())) << "no row to show: the window goes";
    for (int i = 0; i < MAXLINE; ++i)
        EXPECT_FALSE(shown(i));
}

TEST_F(FloatingWindowTest, RealtimeModeShowsTheNewestValues)
{
    showRow(0, 7, "A");
    showRow(1, 8, "B");
    // Only row 0 gets a Current value; row 1's stays at its reset value, which shows as "-".
    table_data_global.tableData[0].Current = 42.125;
    QSignalSpy modes(window, &FloatingDataWindow::modeChanged);

    window->update_values({1.0, 2.0});
    menu("Show Current Value");
    EXPECT_EQ(offered, QStringList({"Increase Font (+)", "Decrease Font (-)", "-",
                                    "Show Cursor Value [x]", "Show Current Value"}));
    EXPECT_EQ(window->title_label->text(), "Current Value");
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).toString(), "realtime");
    // Switching mode changes the title and emits modeChanged("realtime"), but the lines keep their
    // old text until update_values runs again.
    EXPECT_EQ(text(0), line("A", "1.00")) << "the lines wait for the next update";

    window->update_values({1.0, 2.0});
    // In realtime mode the argument is ignored for display: 42.125 from Current shows as "42.12",
    // yet last_cursor_values still keeps the {1.0, 2.0} passed in.
    EXPECT_EQ(text(0), line("A", "42.12"));
    EXPECT_EQ(text(1), line("B", "-", "#ff7f0e"));
    EXPECT_EQ(window->last_cursor_values(), (QVector<double>{1.0, 2.0}));

    menu("Show Current Value");
    EXPECT_EQ(offered.at(3), "Show Cursor Value");
    EXPECT_EQ(offered.at(4), "Show Current Value [x]");
    // Picking the mode already in force emits no second modeChanged.
    EXPECT_EQ(modes.count(), 1) << "choosing the mode in force changes nothing";
    menu("Show Cursor Value");
    EXPECT_EQ(window->title_label->text(), "Cursor Value");
    EXPECT_EQ(modes.count(), 2);
    // A dismissed menu, where no action is returned, leaves the mode as it is.
    menu(QString());
    EXPECT_EQ(window->mode(), "cursor");
}

TEST_F(FloatingWindowTest, HighlightOfTheHoveredRow)
{
    showRow(0, 7, "A");
    showRow(2, 9, "C");
    // Highlighting before any values still shows the window. The highlighted line gets a "#ffd43b"
    // background span, and every value reads "-".
    window->set_highlight_row(2);  // before any values
    EXPECT_TRUE(window->isVisibleTo(parent.get()));
    EXPECT_EQ(text(2), floating_pad::rich_text({QColor("#2ca02c"), "C", "-", true}));
    EXPECT_TRUE(text(2).startsWith("<span style=\"background-color:#ffd43b; color:#111;\">"));
    EXPECT_EQ(text(0), line("A", "-"));

    window->update_values({5.0, 6.0, 7.0});
    // The table is renamed without calling update_values, to show whether the lines are rebuilt.
    table_data_global.tableData[0].TagName = "renamed";
    window->set_highlight_row(2);
    // Setting the row already highlighted returns early, so row 0 still shows the old name.
    EXPECT_EQ(text(0), line("A", "5.00")) << "the same row again rebuilds nothing";
    window->set_highlight_row(-1);
    // Changing the highlight rebuilds every line from the table and from the last values passed to
    // update_values.
    EXPECT_EQ(text(0), line("renamed", "5.00")) << "rebuilt with the latest values";
    EXPECT_EQ(text(2), line("C", "7.00", "#2ca02c"));
    // Row 1 is untagged and has no line, so no label is marked as highlighted.
    window->set_highlight_row(1);  // a hidden row: nothing highlighted
    for (int row : {0, 2})
        EXPECT_FALSE(window->value_labels[row]->line().highlighted);
}

TEST_F(FloatingWindowTest, FontSizeByMenuAndWheel)
{
    // The size starts at 12 and the menu moves it in steps of 2: 12 + 14 * 2 = 40, and a further
    // increase stays at 40, the upper bound.
    for (int i = 0; i < 14; ++i)
        menu("Increase Font (+)");
    EXPECT_EQ(window->font_size(), 40);
    EXPECT_EQ(window->styleSheet(), floating_pad::overlay_style_sheet(40));
    menu("Increase Font (+)");
    EXPECT_EQ(window->font_size(), 40);
    // The wheel event is accepted even when the size is already at the bound.
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(window->font_size(), 40);

    EXPECT_TRUE(wheel(60));
    EXPECT_EQ(window->font_size(), 40);
    // From 40, a -60 half notch lowers the size by one and a -240 double notch by two; a +60 at
    // the cap changes nothing.
    EXPECT_TRUE(wheel(-60));
    EXPECT_EQ(window->font_size(), 39);
    EXPECT_TRUE(wheel(-240));
    EXPECT_EQ(window->font_size(), 37);

    // This goes from 37 to 10; one menu decrease then reaches 8, and a further decrease stays at
    // 8, the lower bound. The style sheet follows the size.
    window->change_font_size(-27);
    EXPECT_EQ(window->font_size(), 10);
    menu("Decrease Font (-)");
    EXPECT_EQ(window->font_size(), 8);
    menu("Decrease Font (-)");
    EXPECT_EQ(window->font_size(), 8);
    EXPECT_EQ(window->styleSheet(), floating_pad::overlay_style_sheet(8));
}

TEST_F(FloatingWindowTest, LargerFontMakesLargerLines)
{
    showRow(0, 7, "Feed flow");
    // With the parent shown, labels lay out with real font metrics, so their size hints reflect
    // the font size.
    parent->show();
    window->update_values({123.0});
    const QSize small = window->value_labels[0]->sizeHint();
    const QSize window_small = window->size();
    window->change_font_size(10);
    EXPECT_GT(window->value_labels[0]->sizeHint().width(), small.width());
    EXPECT_GT(window->value_labels[0]->sizeHint().height(), small.height());
    EXPECT_GT(window->size().width(), window_small.width());
}

TEST_F(FloatingWindowTest, LinesAreDrawnInTheirColours)
{
    showRow(0, 7, "Feed flow");
    showRow(1, 8, "Level");
    parent->show();
    window->update_values({1.0, 2.0});
    window->set_highlight_row(1);
    // This counts pixels that exactly match the colour, so anti-aliased edges don't count.
    const auto count = [](const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    const QImage plain = window->value_labels[0]->grab().toImage();
    const QImage lit = window->value_labels[1]->grab().toImage();
    EXPECT_GT(count(plain, QColor("#1f77b4")), 4) << "the square";
    EXPECT_EQ(count(plain, QColor("#ffd43b")), 0);
    EXPECT_GT(count(lit, QColor("#ff7f0e")), 4);
    // More than a third of the highlighted label's pixels carry the highlight background.
    EXPECT_GT(count(lit, QColor("#ffd43b")), lit.width() * lit.height() / 3) << "the highlight";
}

TEST_F(FloatingWindowTest, DraggedWithTheLeftButtonInsideTheParent)
{
    // Positions are in parent coordinates and the parent is 800x600, so a 200x150 window can move
    // to x in 0..600 and y in 0..450.
    window->resize(200, 150);
    window->move(100, 100);

    mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
    EXPECT_FALSE(window->dragging());
    mouse(QEvent::MouseMove, QPoint(50, 50), Qt::RightButton);
    EXPECT_EQ(window->pos(), QPoint(100, 100)) << "no drag without a left press";
    mouse(QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton);

    mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    EXPECT_TRUE(window->dragging());
    // With the press at (10, 10), a move to (30, 15) shifts the window by (20, 5), from (100, 100)
    // to (120, 105).
    mouse(QEvent::MouseMove, QPoint(30, 15), Qt::LeftButton);
    EXPECT_EQ(window->pos(), QPoint(120, 105));
    // Moves far outside the parent are clamped to the limits: 800 - 200 = 600 on the right and 600
    // - 150 = 450 at the bottom, or 0 on the left and top.
    mouse(QEvent::MouseMove, QPoint(5000, 15), Qt::LeftButton);
    EXPECT_EQ(window->pos().x(), 600);
    mouse(QEvent::MouseMove, QPoint(10, 5000), Qt::LeftButton);
    EXPECT_EQ(window->pos().y(), 450);
    mouse(QEvent::MouseMove, QPoint(-5000, -5000), Qt::LeftButton);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    mouse(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton);
    EXPECT_FALSE(window->dragging());
    // After the release, moves no longer shift the window.
    mouse(QEvent::MouseMove, QPoint(40, 40), Qt::LeftButton);
    EXPECT_EQ(window->pos(), QPoint(0, 0));

    // At 900 pixels wide the right limit would be 800 - 900 = -100, so the position is held at 0.
    window->resize(900, 150);
    mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(300, 10), Qt::LeftButton);
    EXPECT_EQ(window->pos().x(), 0) << "wider than its parent: stays at the left edge";
}

TEST_F(FloatingWindowTest, APressOnALineStartsTheDrag)
{
    showRow(0, 7, "Feed flow");
    // Unlike the other drag test, the press goes through the window system, which picks the target
    // widget itself.
    window->update_values({1.0});
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    QLabel* label = window->value_labels[0];
    const QPoint onLabel = label->mapTo(parent.get(), label->rect().center());
    // Hit-testing at the label's centre must land on the window itself. Otherwise the label would
    // take the press and the drag would not start.
    ASSERT_EQ(parent->childAt(onLabel), window) << "the line is not where the mouse lands";

    // Through the window system, which picks the widget under the pointer.
    QTest::mousePress(parent->windowHandle(), Qt::LeftButton, Qt::NoModifier, onLabel);
    EXPECT_TRUE(window->dragging());
    QTest::mouseRelease(parent->windowHandle(), Qt::LeftButton, Qt::NoModifier, onLabel);
    EXPECT_FALSE(window->dragging());
}

TEST_F(FloatingWindowTest, LongNamesAreShortenedSoThatEveryValueStaysInsideTheParent)
{
    showRow(1, 8, "Level");
    // The window is 60 pixels from the parent's left edge, so its lines have less than the
    // parent's full width to fit in.
    window->move(60, 20);
    parent->show();
    window->update_values({1.5, 2.5});
    // This is the width of the short row-1 line before any long name exists, used to show that
    // short names are left alone.
    const int shortLine = window->value_labels[1]->sizeHint().width();

    // A description read from a screenshot file may be of any length.
    showRow(0, 7, "FT101");
    table_data_global.tableData[0].Description = QString(100000, QLatin1Char('D'));
    for (const int fontDelta : {0, 16}) {
        SCOPED_TRACE(fontDelta);
        // The font deltas add up: the first pass keeps size 12, the second grows it to 28.
        window->change_font_size(fontDelta);
        window->update_values({1234567.5, 2.5});
        // A 100000-character description with a seven-digit value must still leave the whole
        // window inside the parent.
        EXPECT_TRUE(parent->rect().contains(window->geometry())) << window->geometry().width();
        for (const int row : {0, 1}) {
            const ValueLineLabel* label = window->value_labels[row];
            // The whole line, value included, fits into its label.
            EXPECT_LE(label->sizeHint().width(), label->width()) << row;
            EXPECT_TRUE(window->rect().contains(label->geometry())) << row;
        }
        if (fontDelta == 0) {
            EXPECT_EQ(window->value_labels[1]->sizeHint().width(), shortLine)
                << "a short name is not shortened";
        }
    }

    // A narrower plot (the main window made smaller) shortens the name at once, without waiting
    // for the next values; a wider one gives the room back.
    for (const int width : {parent->width() / 2, parent->width() * 2}) {
        SCOPED_TRACE(width);
        // At 400 pixels, and then at 1600, the window must stay inside the parent. Its right edge
        // must pass three quarters of the width (300, then 1200), so narrowing shortens the name
        // and widening gives the width back.
        parent->resize(width, parent->height());
        EXPECT_TRUE(parent->rect().contains(window->geometry())) << window->geometry().width();
        EXPECT_GT(window->geometry().right(), parent->width() * 3 / 4);
        const ValueLineLabel* label = window->value_labels[0];
        EXPECT_LE(label->sizeHint().width(), label->width());
    }
}

// ---- Inside the plot ------------------------------------------------------------------------

TEST(FloatingWindowInPlot, ThePlotFeedsItsWindow)
{
    // The plot reads time through a replaceable clock. The fake one is installed here and the
    // previous one restored only after the plot's scope has ended.
    reset_shared_state_for_tests();
    const PlotClock previous = set_plot_clock(&fakeNow);
    {
        GraphWidget plot;
        plot.resize(800, 400);
        plot.replot();
        FloatingDataWindow* window = plot.cursor_window;
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget(), &plot);
        // The plot places its cursor window at (60, 20) and keeps it hidden until there are values
        // to show.
        EXPECT_EQ(window->pos(), QPoint(60, 20));
        EXPECT_TRUE(window->isHidden());
        EXPECT_EQ(window->title_label->text(), "Cursor Value");
        EXPECT_EQ(window->mode(), "cursor");

        setTag(0, 7);
        table_data_global.tableData[0].TagName = "Flow";
        setTag(4, 8);
        table_data_global.tableData[4].TagName = "Level";
        publish(stamps(T0, 10), {{7, constant(10, 2.5f)}, {8, constant(10, 70)}});
        plot.on_graph_data_ready();
        // Moving the cursor to the fourth stamp (T0 + 3) sends the values there to the window: 2.5
        // for row 0 and 70 for row 4. Row 4 is drawn in "#9467bd".
        plot.v_line->setValue(double(T0 + 3));
        EXPECT_FALSE(window->isHidden());
        EXPECT_EQ(window->value_labels[0]->text(), line("Flow", "2.50"));
        EXPECT_EQ(window->value_labels[4]->text(), line("Level", "70.00", "#9467bd"));

        // The plot passes its hovered row on as the window's highlight, and clear_plot resets the
        // highlight to -1.
        plot.set_hovered_row(4);
        EXPECT_EQ(window->highlight_row, 4);
        EXPECT_TRUE(window->value_labels[4]->line().highlighted);
        plot.clear_plot();
        EXPECT_EQ(window->highlight_row, -1);
    }
    set_plot_clock(previous);
    reset_shared_state_for_tests();
}
