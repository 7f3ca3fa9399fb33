// How a curve's pen reaches the screen: widths and dashes, sparse and dense.

#include "plot/trend_curve.h"

#include <QImage>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr int W = 400;
constexpr int H = 200;

// A W x H plot whose axis rect fills the widget, without axes or grid: only curves are drawn.
void makeBareCanvas(QCustomPlot& plot)
{
    plot.resize(W, H);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }
}

// A horizontal line at 50.3 (of 0..100) drawn by one curve of `points` samples.
QImage drawLine(int points, const QPen& pen)
{
    QCustomPlot plot;
    makeBareCanvas(plot);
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

struct DenseCase {
    int points;
    double noise;  // peak to peak, of 0..100
    bool gap;      // a run of missing values across the middle fifth
};

// A slow sine with noise, far more points than pixels, drawn by a curve made by `make`.
QImage drawDenseSine(const DenseCase& c, const std::function<QCPGraph*(QCustomPlot&)>& make,
                     const QPen& linePen = pen(2))
{
    QCustomPlot plot;
    makeBareCanvas(plot);
    QCPGraph* graph = make(plot);
    graph->setPen(linePen);
    QVector<double> keys, values;
    quint32 seed = 7;
    for (int i = 0; i < c.points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((seed >> 8) / double(1u << 24) - 0.5) * c.noise;
        const bool missing = c.gap && i > c.points * 2 / 5 && i < c.points * 3 / 5;
        keys << i;
        values << (missing ? qQNaN() : 50.0 + 35.0 * std::sin(i / 2000.0) + noise);
    }
    graph->setData(keys, values, true);
    plot.xAxis->setRange(0, c.points - 1);
    plot.yAxis->setRange(0, 100);
    return plot.toPixmap(W, H).toImage();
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
        // Qt's antialiased 1-pixel lines carry 0.8 to 1 pixel of ink; a 2-pixel line about two.
        const double one = thicknessAt(thin, W / 2);
        const double two = thicknessAt(wide, W / 2);
        EXPECT_NEAR(one, 0.9, 0.15) << points;
        EXPECT_NEAR(two, 2.0, 0.3) << points;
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

TEST(TrendCurve, DenseTwoPixelLinesLookLikeTheStrokedOnes)
{
    const DenseCase cases[] = {
        {20000, 6.0, false},
        {43201, 6.0, false},
        {7777, 20.0, false},
        {43201, 0.0, false},
        {20000, 6.0, true},
    };
    for (const DenseCase& c : cases) {
        const QImage drawn = drawDenseSine(
            c, [](QCustomPlot& plot) { return new TrendCurve(plot.xAxis, plot.yAxis); });
        const QImage stroked = drawDenseSine(c, [](QCustomPlot& plot) { return plot.addGraph(); });
        int inked = 0, differing = 0;
        double inkDrawn = 0, inkStroked = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const int a = 255 - qGray(drawn.pixel(x, y));
                const int b = 255 - qGray(stroked.pixel(x, y));
                inked += b > 0;
                differing += std::abs(a - b) > 96;
                inkDrawn += a;
                inkStroked += b;
            }
        }
        const std::string name = std::to_string(c.points) + " points, noise "
                                 + std::to_string(int(c.noise)) + (c.gap ? ", gap" : "");
        // Only edge pixels' antialiasing differs: fewer than one inked pixel in eight, and about
        // as much ink.
        EXPECT_LT(differing, inked / 8) << name;
        EXPECT_NEAR(inkDrawn / inkStroked, 1.0, 0.2) << name;
        if (c.gap) {
            EXPECT_EQ(thicknessAt(drawn, W / 2), 0.0) << name;
            EXPECT_GT(thicknessAt(drawn, W / 2 - W / 8), 1.5) << name;
        }
    }
}

TEST(TrendCurve, DenseDashedLinesHaveGapsAndAboutTheStrokedInk)
{
    const DenseCase cases[] = {
        {43201, 6.0, false},
        {7777, 20.0, false},
        {43201, 0.0, false},
    };
    for (const DenseCase& c : cases) {
        for (int width : {1, 2}) {
            const QPen dashed = pen(width, Qt::DashLine);
            const QImage drawn = drawDenseSine(
                c, [](QCustomPlot& plot) { return new TrendCurve(plot.xAxis, plot.yAxis); },
                dashed);
            const QImage stroked =
                drawDenseSine(c, [](QCustomPlot& plot) { return plot.addGraph(); }, dashed);
            const std::string name = std::to_string(c.points) + " points, noise "
                                     + std::to_string(int(c.noise)) + ", width "
                                     + std::to_string(width);
            int bare = 0;
            double inkDrawn = 0, inkStroked = 0;
            for (int x = 20; x < W - 20; ++x) {
                const double ink = thicknessAt(drawn, x);
                bare += ink < 0.1;
                inkDrawn += ink;
                inkStroked += thicknessAt(stroked, x);
            }
            EXPECT_GT(bare, (W - 40) / 10) << name;
            EXPECT_GT(inkDrawn / inkStroked, 0.5) << name;
            EXPECT_LT(inkDrawn / inkStroked, 1.5) << name;
        }
    }
}
