// The trend plot widget offscreen, on a fake clock, in Tokyo time (no daylight saving).

#include "plot_test_support.h"

#include "plot/cursor_line.h"
#include "plot/graph_widget.h"
#include "plot/plot_clock.h"
#include "plot/plot_constants.h"
#include "plot/trend_curve.h"
#include "shared/shared_state.h"
#include "shims/tick_axis.h"
#include "shims/tick_shift.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace plottest;

namespace {

// These helpers act on the fixture's plot. pixelOf turns a time and a 0..100 view value into
// widget pixels, rounded.
class GraphWidgetTest : public PlotFixture {
protected:
    const QVector<double>& tickPositions() const
    {
        return plot->time_axis()->explicitTicker().positions();
    }
    QStringList yTexts() const
    {
        QStringList texts;
        for (QCPItemText* item : plot->y_axis_text_items)
            texts << item->text();
        return texts;
    }
    QPoint pixelOf(double time, double view) const
    {
        return QPoint(qRound(plot->xAxis->coordToPixel(time)),
                      qRound(plot->yAxis->coordToPixel(view)));
    }
    void moveMouse(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot.get(), &move);
    }
    bool wheel(const QPoint& pos, int delta)
    {
        // The global position is mapped from the same local point, so both agree for the plot's
        // hit-testing.
        QWheelEvent event(pos, plot->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot.get(), &event);
        return event.isAccepted();
    }
    void click(const QPoint& pos, Qt::MouseButton button)
    {
        // A full click sends a press, then a release that reports no held buttons.
        QMouseEvent press(QEvent::MouseButtonPress, pos, button, button, Qt::NoModifier);
        QApplication::sendEvent(plot.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot.get(), &release);
    }
};

}  // namespace


TEST_F(GraphWidgetTest, WithoutDataItShowsTheLastThousandSeconds)
{
    EXPECT_TRUE(tick_shift::is_patched());
    // With no data the axis spans FAKE_NOW - 1000 to FAKE_NOW - 1. Its seven ticks split those 999
    // seconds into six gaps of 166.5.
    ASSERT_EQ(tickPositions().size(), 7);
    EXPECT_EQ(tickPositions().front(), double(FAKE_NOW - 1000));
    EXPECT_EQ(tickPositions().back(), double(FAKE_NOW - 1));
    EXPECT_EQ(tickPositions()[1] - tickPositions()[0], 166.5);
    EXPECT_EQ(plot->xAxis->range().lower, double(FAKE_NOW - 1000));
    EXPECT_EQ(plot->xAxis->range().upper, double(FAKE_NOW - 1));
    EXPECT_EQ(plot->yAxis->range().lower, 0.0);
    EXPECT_EQ(plot->yAxis->range().upper, 100.0);
    ASSERT_EQ(plot->pdi_list.size(), MAXLINE);
    for (TrendCurve* curve : plot->pdi_list) {
        EXPECT_TRUE(curve->data()->isEmpty());
        EXPECT_EQ(curve->pen().width(), 2);
    }
    // The cursor starts five seconds before the fake now, and the label shows that instant in
    // local Tokyo time.
    EXPECT_EQ(plot->v_line->value(), double(FAKE_NOW - 5));
    EXPECT_EQ(plot->label->text(), "2023-11-15 07:46:35");
    // Six y labels exist even without data, but all of them are empty until a row is selected.
    EXPECT_EQ(yTexts(), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(plot->selected_row, -1);
    EXPECT_EQ(plot->hovered_row, -1);
    EXPECT_EQ(plot->hover_pixel_radius, 9);
    EXPECT_EQ(plot->time_step_sec, 1);
}

TEST_F(GraphWidgetTest, FullRedrawPutsTheEndTicksOnTheFirstAndLastStamp)
{
    // Row 0 is scaled from 0 to 10, so a raw 5 plots at 50 and a raw 10 at 100 on the 0..100 view.
    setTag(0, 7, 0, 10);
    setTag(1, 8);
    table_data_global.tableData[1].Show = false;
    std::vector<float> ramp;
    for (int i = 0; i < 601; ++i)
        ramp.push_back(i % 12);
    publish(stamps(T0, 601), {{7, ramp}, {8, constant(601, 50)}});
    plot->on_graph_data_ready();

    // 601 one-second stamps run from T0 to T0 + 600, and the end ticks land exactly on the first
    // and last stamp.
    ASSERT_EQ(tickPositions().size(), 7);
    EXPECT_EQ(tickPositions().front(), double(T0));
    EXPECT_EQ(tickPositions().back(), double(T0 + 600));
    EXPECT_EQ(plot->xAxis->range().lower, double(T0));
    EXPECT_EQ(plot->xAxis->range().upper, double(T0 + 600));
    EXPECT_EQ(plot->time_axis()->explicitTicker().labels().front(), "07:13:20\n2023-11-15");
    EXPECT_EQ(plot->time_axis()->explicitTicker().labels().back(), "07:23:20\n2023-11-15");

    const auto& row0 = *plot->pdi_list[0]->data();
    ASSERT_EQ(row0.size(), 601);
    EXPECT_EQ(row0.at(5)->value, 50.0);
    EXPECT_EQ(row0.at(10)->value, 100.0);
    // A raw 11 would be 110 on the 0..10 scale, but it is plotted at 101, just above the view.
    EXPECT_EQ(row0.at(11)->value, 101.0) << "above the upper limit";
    EXPECT_EQ(plot->pdi_list[1]->data()->size(), 601) << "a hidden row keeps its data";
    EXPECT_FALSE(plot->pdi_list[1]->visible());
    EXPECT_TRUE(plot->pdi_list[2]->data()->isEmpty()) << "an empty row has no points";

    table_data_global.tableData[1].Show = true;
    // The Show flag is read again only when this is called, which makes the hidden curve visible.
    plot->update_single_line_style(1);
    EXPECT_TRUE(plot->pdi_list[1]->visible());
}

TEST_F(GraphWidgetTest, BothEdgeLabelsAreInTheRenderedImage)
{
    setTag(0, 7);
    publish(stamps(T0, 301), {{7, constant(301, 50)}});
    plot->on_graph_data_ready();
    const QImage image = plot->toPixmap(800, 400).toImage();
    // The band starts just below the axis rect and holds the tick labels. Dark pixels in 6-pixel
    // strips at both edges and the middle show that each label was drawn.
    const int bandTop = plot->axisRect()->bottom() + 3;
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = bandTop; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(ink(0, 6), 0) << "first label, moved onto the left edge";
    EXPECT_GT(ink(794, 800), 0) << "last label, moved onto the right edge";
    EXPECT_GT(ink(397, 403), 0) << "middle label";
}

namespace {

// Draws nothing; when told, its next drawing fails.
class FailingLayerable : public QCPLayerable {
public:
    // The layerable is added to the plot on the given layer, so it is drawn whenever that layer
    // is.
    FailingLayerable(QCustomPlot* plot, const QString& layer) : QCPLayerable(plot, layer) {}
    bool failNext = false;

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter*) override
    {
        // std::exchange clears the flag as it reads it, so only one draw throws.
        if (std::exchange(failNext, false))
            throw std::runtime_error("drawing failed");
    }
};

}  // namespace

// Moving the cursor draws its layer alone; a failure there must not leave that layer's buffer
// with an open painter, or the cursor would never be drawn again.
TEST_F(GraphWidgetTest, ACursorMoveWhoseDrawingFailedDrawsTheCursorAgainOnTheNextMove)
{
    // The plot parents the layerable, so it goes with the plot.
    auto* failing = new FailingLayerable(plot.get(), plot_const::CURSOR_LAYER);
    const double start = plot->v_line->value();
    const QImage before = plot->grab().toImage();

    failing->failNext = true;
    // The throw escapes setValue because the cursor layer is drawn inside it.
    EXPECT_THROW(plot->v_line->setValue(start - 100), std::runtime_error);
    // Moving back to the start must redraw the cursor layer exactly as it was before the failure.
    plot->v_line->setValue(start);
    EXPECT_EQ(plot->grab().toImage(), before);
}

TEST_F(GraphWidgetTest, NotificationsDuringARedrawGiveExactlyOneMore)
{
    setTag(0, 7);
    publish(stamps(T0, 100), {{7, constant(100, 1)}});
    // The cursor lies inside the data, so each completed redraw emits cursorValueChangedSignal
    // exactly once.
    plot->v_line->setValue(double(T0 + 50));  // inside the data: each redraw emits once
    QSignalSpy spy(plot.get(), &GraphWidget::cursorValueChangedSignal);
    bool nested = false;
    // The nested flag makes the three extra calls happen only from the first emission. They come
    // during the redraw and must collapse into one queued redraw.
    QObject::connect(plot.get(), &GraphWidget::cursorValueChangedSignal, plot.get(), [&] {
        if (nested)
            return;
        nested = true;
        for (int i = 0; i < 3; ++i)
            plot->on_graph_data_ready();
    });

    plot->on_graph_data_ready();
    EXPECT_EQ(spy.count(), 1) << "no redraw inside a redraw";
    // The queued redraw runs at the first event-loop pass, giving the second emission; later
    // passes find nothing more queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2) << "one further redraw";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2);

    plot->on_graph_data_ready();
    EXPECT_EQ(spy.count(), 3) << "the guard is idle again";
}

TEST_F(GraphWidgetTest, AnEmptyTimeVectorChangesNothing)
{
    setTag(0, 7);
    publish(stamps(T0, 100), {{7, constant(100, 1)}});
    plot->on_graph_data_ready();
    // Empty stamps keep the previous 100 points and ticks, both for a full redraw and for a
    // single-row redraw.
    publish({}, {{7, {}}});
    plot->on_graph_data_ready();
    EXPECT_EQ(plot->pdi_list[0]->data()->size(), 100);
    EXPECT_EQ(tickPositions().front(), double(T0));
    plot->update_single_plot(0);
    EXPECT_EQ(plot->pdi_list[0]->data()->size(), 100);

    publish(stamps(T0 + 10, 50), {{7, constant(50, 1)}});
    plot->on_graph_data_ready();
    EXPECT_EQ(plot->pdi_list[0]->data()->size(), 50) << "the next data redraws normally";
}

TEST_F(GraphWidgetTest, CursorValuesAreEmittedOnlyInsideThePlottedTimes)
{
    setTag(0, 7);
    setTag(3, 9);
    // Tag 42 appears in no published column, so row 4 gets NaN, just as untagged row 1 does.
    setTag(4, 42);  // a tag the graph data do not hold
    std::vector<float> ramp;
    for (int i = 0; i < 11; ++i)
        ramp.push_back(float(i));
    std::vector<float> gappy = constant(11, 5);
    // A NaN sample at index 6, T0 + 6, stands for a missing value in row 3.
    gappy[6] = std::nanf("");
    publish(stamps(T0, 11), {{7, ramp}, {9, gappy}});
    plot->on_graph_data_ready();
    QSignalSpy spy(plot.get(), &GraphWidget::cursorValueChangedSignal);

    plot->v_line->setValue(double(T0 + 2));
    ASSERT_EQ(spy.count(), 1);
    auto values = spy.last().at(0).value<QVector<double>>();
    ASSERT_EQ(values.size(), MAXLINE);
    EXPECT_EQ(values[0], 2.0);
    EXPECT_EQ(values[3], 5.0);
    EXPECT_TRUE(std::isnan(values[1])) << "a row without a tag";
    EXPECT_TRUE(std::isnan(values[4])) << "a tag without a column";
    EXPECT_EQ(plot->label->text(), "2023-11-15 07:13:22");

    // T0 + 5.5 falls between stamps, so the later sample, index 6, is used: 6.0 in row 0 and the
    // NaN in row 3.
    plot->v_line->setValue(T0 + 5.5);
    ASSERT_EQ(spy.count(), 2);
    values = spy.last().at(0).value<QVector<double>>();
    EXPECT_EQ(values[0], 6.0) << "between stamps: the later sample";
    EXPECT_TRUE(std::isnan(values[3])) << "a missing sample";

    // T0 + 11 lies past the last stamp at T0 + 10, and T0 - 1 lies before the first, so neither
    // emits or touches the label. The label still shows T0 + 5, the half second dropped.
    plot->v_line->setValue(double(T0 + 11));
    plot->v_line->setValue(double(T0 - 1));
    EXPECT_EQ(spy.count(), 2) << "outside the plotted times nothing is emitted";
    EXPECT_EQ(plot->label->text(), "2023-11-15 07:13:25") << "the label keeps its text";
}

TEST_F(GraphWidgetTest, WheelStepsTheCursorBySampleUnitWithinTheView)
{
    setTag(0, 7);
    // 61 stamps 60 seconds apart with the unit "min" cover T0 to T0 + 3600 and set a 60-second
    // step.
    publish(stamps(T0, 61, 60), {{7, constant(61, 1)}}, QStringLiteral("min"));
    plot->on_graph_data_ready();
    EXPECT_EQ(plot->time_step_sec, 60);
    const QCPRange before = plot->xAxis->range();
    const QPoint middle(400, 200);

    plot->v_line->setValue(double(T0 + 600));
    // A 120-delta notch moves the cursor one step of 60 seconds and -240 moves it back two. A
    // 30-delta quarter notch moves it a quarter step, 15 seconds.
    EXPECT_TRUE(wheel(middle, 120));
    EXPECT_EQ(plot->v_line->value(), double(T0 + 660));
    EXPECT_TRUE(wheel(middle, -240));
    EXPECT_EQ(plot->v_line->value(), double(T0 + 540));
    EXPECT_TRUE(wheel(middle, 30));
    EXPECT_EQ(plot->v_line->value(), double(T0 + 555));

    plot->v_line->setValue(double(T0 + 3600 - 10));
    // From T0 + 3590, one step would pass the last stamp, so the cursor stops on T0 + 3600 and
    // stays there.
    wheel(middle, 120);
    EXPECT_EQ(plot->v_line->value(), double(T0 + 3600)) << "stops on the right end";
    wheel(middle, 120);
    EXPECT_EQ(plot->v_line->value(), double(T0 + 3600));
    EXPECT_EQ(plot->xAxis->range(), before) << "the wheel never zooms";

    // A point outside the widget leaves the event unaccepted and the cursor where it was.
    EXPECT_FALSE(wheel(QPoint(-20, -20), 120)) << "outside the plot the event is ignored";
    EXPECT_EQ(plot->v_line->value(), double(T0 + 3600));
}

TEST_F(GraphWidgetTest, ALeftClickPlacesTheCursorOtherButtonsDoNot)
{
    const double before = plot->v_line->value();
    click(QPoint(300, 200), Qt::RightButton);
    click(QPoint(300, 200), Qt::MiddleButton);
    EXPECT_EQ(plot->v_line->value(), before);
    click(QPoint(300, 200), Qt::LeftButton);
    // A left click puts the cursor at the time under the pixel, taken from the x axis mapping.
    EXPECT_DOUBLE_EQ(plot->v_line->value(), plot->xAxis->pixelToCoord(300));
}

TEST_F(GraphWidgetTest, HoverWidensTheCurveAndTellsTheRow)
{
    setTag(3, 7);
    setTag(5, 8);
    publish(stamps(T0, 100), {{7, constant(100, 30)}, {8, constant(100, 70)}});
    plot->on_graph_data_ready();
    plot->replot();
    QSignalSpy spy(plot.get(), &GraphWidget::hoverRowChangedSignal);

    // The pointer sits on row 3's constant curve at 30, within hover_pixel_radius, so row 3 is
    // hovered and its pen widens from 2 to 4.
    moveMouse(pixelOf(T0 + 40, 30));
    EXPECT_EQ(plot->hovered_row, 3);
    EXPECT_EQ(plot->pdi_list[3]->pen().width(), 4);
    // Moving along the same curve emits nothing, so the spy records row 3 only once.
    moveMouse(pixelOf(T0 + 41, 30));
    moveMouse(pixelOf(T0 + 60, 70));
    EXPECT_EQ(plot->hovered_row, 5);
    EXPECT_EQ(plot->pdi_list[3]->pen().width(), 2);
    EXPECT_EQ(plot->pdi_list[5]->pen().width(), 4);
    // A view value of 50 lies midway between the curves at 30 and 70, too far from both, so no row
    // is hovered.
    moveMouse(pixelOf(T0 + 60, 50));
    EXPECT_EQ(plot->hovered_row, -1) << "far from every sample";

    moveMouse(pixelOf(T0 + 60, 70));
    QEvent leave(QEvent::Leave);
    // The second Leave finds no hovered row and emits nothing, so the history ends 5, -1.
    QApplication::sendEvent(plot.get(), &leave);
    QApplication::sendEvent(plot.get(), &leave);
    EXPECT_EQ(plot->pdi_list[5]->pen().width(), 2);

    QList<int> rows;
    for (const auto& args : spy)
        rows << args.at(0).toInt();
    EXPECT_EQ(rows, QList<int>({3, 5, -1, 5, -1}));
}

TEST_F(GraphWidgetTest, ClearPlotKeepsTheAxisAndEmitsOnlyForAHoveredRow)
{
    setTag(2, 7);
    publish(stamps(T0, 100), {{7, constant(100, 50)}});
    plot->on_graph_data_ready();
    // Selecting row 2 fills the y labels, which clear_plot must empty again.
    plot->on_selected_row_changed(2);
    const QVector<double> ticks = tickPositions();
    QSignalSpy spy(plot.get(), &GraphWidget::hoverRowChangedSignal);

    plot->clear_plot();
    // When no row was hovered, clearing emits no hover change, yet the curves, the selection and
    // the y labels are still reset. The ticks and x range stay.
    EXPECT_EQ(spy.count(), 0) << "nothing was hovered";
    for (TrendCurve* curve : plot->pdi_list)
        EXPECT_TRUE(curve->data()->isEmpty());
    EXPECT_EQ(tickPositions(), ticks);
    EXPECT_EQ(plot->xAxis->range().lower, double(T0));
    EXPECT_EQ(plot->selected_row, -1);
    EXPECT_EQ(yTexts(), QStringList({"", "", "", "", "", ""}));

    // After hovering row 2, clearing emits -1 once.
    plot->on_graph_data_ready();
    plot->set_hovered_row(2);
    spy.clear();
    plot->clear_plot();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), -1);
}

TEST_F(GraphWidgetTest, YScaleLabelsShowTheSelectedRow)
{
    setTag(1, 7, -5, 5);
    table_data_global.tableData[1].Color = "#2ca02c";
    setTag(2, 8, 20, 20.05);
    publish(stamps(T0, 100), {{7, constant(100, 0)}, {8, constant(100, 20)}});
    plot->on_graph_data_ready();

    plot->on_selected_row_changed(1);
    // Limits -5 to 5 give six labels in steps of 2. Each label is placed at x = T0 and at view
    // heights 0, 20, ..., 100, in the row's colour, bold 12-point Arial.
    EXPECT_EQ(yTexts(), QStringList({"-5", "-3", "-1", "1", "3", "5"}));
    for (int k = 0; k < 6; ++k) {
        const QCPItemText* item = plot->y_axis_text_items[k];
        EXPECT_EQ(item->color(), QColor("#2ca02c"));
        EXPECT_EQ(item->font().family(), "Arial");
        EXPECT_EQ(item->font().pointSize(), 12);
        EXPECT_TRUE(item->font().bold());
        EXPECT_EQ(item->position->coords(), QPointF(double(T0), 20.0 * k));
    }

    plot->on_selected_row_changed(2);
    // A 0.05 span gives steps of 0.01, so the labels get three decimals.
    EXPECT_EQ(yTexts(), QStringList({"20.000", "20.010", "20.020", "20.030", "20.040", "20.050"}));
    table_data_global.tableData[2].UpperLimit = 120;
    // A single-row redraw after a limit change rebuilds that row's labels: 20 to 120 gives steps
    // of 20.
    plot->update_single_plot(2);
    EXPECT_EQ(yTexts(), QStringList({"20", "40", "60", "80", "100", "120"}))
        << "a limit change refreshes the labels";

    // Row 16 gives black 0..100 labels, while the empty row 9 leaves them blank.
    plot->on_selected_row_changed(16);
    EXPECT_EQ(yTexts(), QStringList({"0", "20", "40", "60", "80", "100"}));
    EXPECT_EQ(plot->y_axis_text_items[0]->color(), QColor(Qt::black));

    plot->on_selected_row_changed(9);  // an empty row
    EXPECT_EQ(yTexts(), QStringList({"", "", "", "", "", ""}));
}

TEST_F(GraphWidgetTest, ALimitChangeRedrawsOnlyThatRow)
{
    setTag(0, 7);
    setTag(1, 8);
    publish(stamps(T0, 100), {{7, constant(100, 50)}, {8, constant(100, 50)}});
    plot->on_graph_data_ready();
    plot->v_line->setValue(double(T0 + 10));
    const QVector<double> ticks = tickPositions();
    QSignalSpy spy(plot.get(), &GraphWidget::cursorValueChangedSignal);

    table_data_global.tableData[1].UpperLimit = 200;
    plot->update_single_plot(1);
    // Row 1's constant 50 on its new 0..200 scale plots at 25; row 0 keeps 50, and the ticks stay
    // the same.
    EXPECT_EQ(plot->pdi_list[1]->data()->at(0)->value, 25.0);
    EXPECT_EQ(plot->pdi_list[0]->data()->at(0)->value, 50.0);
    EXPECT_EQ(tickPositions(), ticks);
    // After the single-row redraw the values at the cursor are emitted once more.
    EXPECT_EQ(spy.count(), 1) << "the values at the cursor are taken again";
}

TEST_F(GraphWidgetTest, OddRowSettingsStillDraw)
{
    TableDatum& r = table_data_global.tableData[0];
    r.DBID = 7;
    // Width 1000000 is drawn at 22 and -3 at 1. A custom dash with no pattern is drawn solid, and
    // an unparseable colour falls back to black.
    r.LineWidth = 1000000;
    r.LineStyle = Qt::CustomDashLine;  // has no pattern of its own
    r.Color = "bogus";
    table_data_global.tableData[1].DBID = 8;
    table_data_global.tableData[1].LineWidth = -3;
    table_data_global.tableData[1].LineStyle = Qt::DashDotDotLine;
    std::vector<float> noisy;
    for (int i = 0; i < 3600; ++i)
        noisy.push_back(float((i * 7919) % 101));
    publish(stamps(T0, 3600), {{7, noisy}, {8, noisy}});
    plot->on_graph_data_ready();
    const QImage image = plot->toPixmap(800, 400).toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(plot->pdi_list[0]->pen().width(), 22);
    EXPECT_EQ(plot->pdi_list[0]->pen().style(), Qt::SolidLine);
    EXPECT_EQ(plot->pdi_list[0]->pen().color(), QColor(Qt::black));
    EXPECT_EQ(plot->pdi_list[1]->pen().width(), 1);
}
