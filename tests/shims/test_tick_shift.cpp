/*
 * Tests the tick_shift shim in two layers. The pure helpers tick_in_range and fit_label decide
 * whether a tick on a range end counts as inside the axis, and where its label goes. The EdgeAxis
 * that install_edge_axis puts on a QCustomPlot axis rect is tested by rendering. Those tests draw
 * a small plot with and without it and count dark pixels in the label band under the axis rect, so
 * the shim's effect shows in the image.
 */
#include "shims/tick_axis.h"
#include "shims/tick_shift.h"

#include "log_capture.h"

#include <QImage>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using tick_shift::fit_label;
using tick_shift::tick_in_range;

// The tolerance lies between 5e-10 and 2e-9 on either end. 800 + 5e-10 and -5e-10 pass, while 800
// + 2e-9 and -2e-9 do not, so only rounding noise on a tick that sits on a range end is let
// through.
TEST(TickShift, TickRangeToleratesRoundingOnly)
{
    struct Case {
        double x;
        bool inside;
    } cases[] = {
        {0.0, true},       {-5e-10, true},   {-2e-9, false}, {800.0, true},
        {800 + 5e-10, true}, {800 + 2e-9, false}, {400.0, true}, {-1.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tick_in_range(c.x, 0.0, 800.0), c.inside) << c.x;
}

TEST(TickShift, LabelsMoveInwardAndDropOnlyWhenWhollyOutside)
{
    // An edge label keeps its width and is shifted inward: 770 + 60 ends at 830, so it moves to
    // 740. Height and vertical position are never changed. A zero-width label survives only
    // strictly inside (0, 800).
    struct Case {
        const char* what;
        QRectF label;
        std::optional<QRectF> drawn;
    } cases[] = {
        {"first label around the tick at 0", {-30, 10, 60, 20}, QRectF(0, 10, 60, 20)},
        {"last label around the tick at 800", {770, 10, 60, 20}, QRectF(740, 10, 60, 20)},
        {"inside stays", {100, 10, 60, 20}, QRectF(100, 10, 60, 20)},
        {"wider than the axis, out on the left", {-100, 0, 1000, 20}, QRectF(0, 0, 1000, 20)},
        {"out only above", {100, -50, 60, 20}, QRectF(100, -50, 60, 20)},
        {"zero width inside", {400, 10, 0, 20}, QRectF(400, 10, 0, 20)},
        {"zero width right of the axis", {900, 10, 0, 20}, std::nullopt},
        {"zero width on the left edge", {0, 10, 0, 20}, std::nullopt},
        {"wholly left is moved onto the edge first", {-100, 10, 50, 20}, QRectF(0, 10, 50, 20)},
    };
    for (const auto& c : cases) {
        const auto got = fit_label(c.label, 0.0, 800.0);
        // ASSERT rather than EXPECT, so a mismatch stops before *c.drawn is read on an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.drawn.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(*got, *c.drawn) << c.what;
        }
    }
    // With min equal to max, even a label inside the span has nowhere to go.
    EXPECT_FALSE(fit_label({10, 0, 20, 10}, 50.0, 50.0)) << "an axis of no width shows nothing";
}

TEST(TickShift, ApplyLogsOnceAndStaysApplied)
{
    LogCapture log;
    // Called twice: the second call must neither log again nor undo the patch.
    tick_shift::_apply();
    tick_shift::_apply();
    EXPECT_TRUE(tick_shift::is_patched());
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].first, spdlog::level::info);
    EXPECT_EQ(log.records()[0].second,
              "tickShift applied to QCPAxisPainterPrivate.draw: "
              "edge tick markers keep their position and labels shift inward");
}

namespace {

constexpr int W = 400;
constexpr int H = 120;
// Bottom margin in pixels, where the tick labels are drawn; the axis line sits at row H - BOTTOM =
// 70.
constexpr int BOTTOM = 50;

// A plot whose axis rect spans the whole width, ticks on both range ends.
std::unique_ptr<QCustomPlot> edgePlot(bool withRule)
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(W, H);
    // Fixed margins keep the axis rect flush with the image's left and right edges. Automatic
    // margins would grow to fit the labels, and the edge columns tested below would no longer be
    // the axis ends.
    plot->axisRect()->setAutoMargins(QCP::msNone);
    plot->axisRect()->setMargins(QMargins(0, 0, 0, BOTTOM));
    const QVector<double> ticks{0, 500, 1000};
    const QVector<QString> labels{"00:00:00\n2000-01-01", "00:08:20\n2000-01-01",
                                  "00:16:40\n2000-01-01"};
    // Ticks are set on the installed axis itself; otherwise a text ticker goes on the stock x
    // axis. Both get the same three ticks, at both range ends and the middle.
    if (withRule) {
        tick_shift::install_edge_axis(*plot->axisRect(), QCPAxis::atBottom)->setTicks(ticks, labels);
    } else {
        QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
        ticker->setTicks(ticks, labels);
        plot->xAxis->setTicker(ticker);
    }
    plot->xAxis->setRange(0, 1000);
    return plot;
}

// Dark pixels in the columns [x0, x1) of the tick-label band below the axis rect.
int inkInLabelBand(const QImage& img, int x0, int x1)
{
    int n = 0;
    // Starting at row 72 skips the axis line at row 70 and the row next to it. A pixel counts as
    // ink when its gray value is below 128.
    for (int y = H - BOTTOM + 2; y < H; ++y)
        for (int x = x0; x < x1; ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

}  // namespace

TEST(TickShift, EdgeLabelsAreDrawnInsideTheAxis)
{
    const QImage with = edgePlot(true)->toPixmap(W, H).toImage();
    EXPECT_GT(inkInLabelBand(with, 0, 6), 0) << "first label starts on the left edge";
    EXPECT_GT(inkInLabelBand(with, W - 6, W), 0) << "last label ends on the right edge";
    EXPECT_GT(inkInLabelBand(with, W / 2 - 5, W / 2 + 5), 0) << "middle label stays";

    // The library's own axis drops both edge labels: the test sees the difference.
    const QImage without = edgePlot(false)->toPixmap(W, H).toImage();
    // The stock axis leaves the outer 40 columns on each side blank.
    EXPECT_EQ(inkInLabelBand(without, 0, 40), 0);
    EXPECT_EQ(inkInLabelBand(without, W - 40, W), 0);
    EXPECT_GT(inkInLabelBand(without, W / 2 - 5, W / 2 + 5), 0);
}

TEST(TickShift, InstalledAxisTakesThePlotsPlace)
{
    QCustomPlot plot;
    tick_shift::EdgeAxis* axis = tick_shift::install_edge_axis(*plot.axisRect(), QCPAxis::atBottom);
    EXPECT_EQ(plot.xAxis, axis);
    EXPECT_EQ(plot.axisRect()->axes(QCPAxis::atBottom).size(), 1);
    // Same layer as the stock y axis, so the replacement is drawn in the stock axes' order.
    EXPECT_EQ(axis->layer(), plot.yAxis->layer());
    // The constructor rejects a left axis type by throwing.
    EXPECT_THROW(tick_shift::EdgeAxis(plot.axisRect(), QCPAxis::atLeft), std::invalid_argument);
}

TEST(TickShift, TicksOutsideTheRangeAreNotDrawn)
{
    auto plot = edgePlot(true);
    // Half a unit is far beyond the rounding tolerance, so neither end tick nor its label may
    // appear.
    plot->xAxis->setRange(0.5, 999.5);  // both end ticks now half a unit outside
    const QImage img = plot->toPixmap(W, H).toImage();
    EXPECT_EQ(inkInLabelBand(img, 0, 40), 0);
    EXPECT_EQ(inkInLabelBand(img, W - 40, W), 0);
}
