// How a curve's pen reaches the screen: widths and dashes, sparse and dense.

#include "plot/trend_curve.h"

#include <QImage>
#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace {

constexpr int W = 400;
constexpr int H = 200;

// A horizontal line at 50.3 (of 0..100) drawn by one curve of `points` samples.
QImage drawLine(int points, const QPen& pen)
{
    QCustomPlot plot;
    plot.resize(W, H);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }
    auto* curve = new TrendCurve(plot.xAxis, plot.yAxis);
    curve->setPen(pen);
    QVector<double> keys, values;
    for (int i = 0; i < points; ++i) {
        keys << i;
        values << 50.3;
    }
    curve->setData(keys, values, true);
    plot.xAxis->setRange(0, points - 1);
    plot.yAxis->setRange(0, 100);
    return plot.toPixmap(W, H).toImage();
}

QPen pen(int width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(Qt::black);
    p.setWidth(width);
    p.setStyle(style);
    p.setCosmetic(true);
    return p;
}

// Ink in column x, in pixels of full black: the width of a black line across it.
double thicknessAt(const QImage& img, int x)
{
    double ink = 0;
    for (int y = 0; y < img.height(); ++y)
        ink += (255 - qGray(img.pixel(x, y))) / 255.0;
    return ink;
}

// Dark runs along the line's row band: 1 for a solid line, many for a dashed one.
int runsAlong(const QImage& img)
{
    int runs = 0;
    bool inRun = false;
    for (int x = 20; x < W - 20; ++x) {
        const bool dark = thicknessAt(img, x) > 0.5;
        runs += dark && !inRun;
        inRun = dark;
    }
    return runs;
}

}  // namespace

TEST(TrendCurve, TwoPixelLinesAreTwoPixelsThickSparseOrDense)
{
    for (int points : {40, 4000}) {
        const QImage thin = drawLine(points, pen(1));
        const QImage wide = drawLine(points, pen(2));
        // Qt's antialiased 1-pixel lines carry 0.8 to 1 pixel of ink; a 2-pixel line about twice.
        const double one = thicknessAt(thin, W / 2);
        const double two = thicknessAt(wide, W / 2);
        EXPECT_NEAR(one, 0.9, 0.15) << points;
        EXPECT_GE(two, 1.7 * one) << points;
        EXPECT_LE(two, 2.3 * one) << points;
        EXPECT_EQ(runsAlong(wide), 1) << points;
    }
    const QImage hovered = drawLine(4000, pen(4));
    EXPECT_NEAR(thicknessAt(hovered, W / 2), 4.0, 0.7);
}

TEST(TrendCurve, DashedLinesHaveGapsSparseOrDense)
{
    for (int points : {40, 4000}) {
        for (Qt::PenStyle style : {Qt::DashLine, Qt::DotLine, Qt::DashDotLine}) {
            const QImage img = drawLine(points, pen(2, style));
            EXPECT_GT(runsAlong(img), 20) << points << " style " << style;
        }
    }
}

TEST(TrendCurve, NoPenDrawsNothing)
{
    EXPECT_EQ(runsAlong(drawLine(40, pen(2, Qt::NoPen))), 0);
}
